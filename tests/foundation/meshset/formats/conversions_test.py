"""One model converted by assimp to OBJ, GLB and FBX, imported into a project and exported as OBJ again."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import meshio
import numpy as np

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "mesh-probe"


def sphere(rings):
    """A sphere of rings squared vertices, open at its poles."""
    u, v = np.meshgrid(np.linspace(0, 2 * np.pi, rings, endpoint=False), np.linspace(0.1, np.pi - 0.1, rings))
    points = np.stack([np.cos(u) * np.sin(v), np.sin(u) * np.sin(v), np.cos(v)], -1).reshape(-1, 3) * 3 + [1, 2, 3]
    i = np.arange(rings * rings).reshape(rings, rings)
    a, b = i[:-1], np.roll(i, -1, 1)[:-1]
    c, d = i[1:], np.roll(i, -1, 1)[1:]
    faces = np.concatenate([np.stack([a, b, d], -1).reshape(-1, 3), np.stack([a, d, c], -1).reshape(-1, 3)])
    return meshio.Mesh(points, [("triangle", faces)])


def measure(mesh):
    points = mesh.points.astype(float)
    faces = np.concatenate([cells.data for cells in mesh.cells if cells.type == "triangle"])
    a, b, c = (points[faces[:, i]] for i in range(3))
    area = np.linalg.norm(np.cross(b - a, c - a), axis=1).sum() / 2
    used = points[np.unique(faces)]
    return area, used.min(0), used.max(0), len(used)


class Conversions(unittest.TestCase):
    def test_every_format_keeps_area_and_bounds_on_either_side_of_the_short_index_limit(self):
        for rings in 250, 270:
            with self.subTest(vertices=rings * rings), tempfile.TemporaryDirectory() as name:
                folder = Path(name)
                source = folder / "model.obj"
                meshio.write(source, sphere(rings))
                models = [source]
                for ending, options in (".glb", []), (".fbx", ["-ffbxa"]):
                    models.append(folder / ("model" + ending))
                    subprocess.run(["assimp", "export", source, models[-1], *options], check=True,
                                   capture_output=True)
                subprocess.run([PROBE, folder, *models], check=True)

                area, low, high, count = measure(meshio.read(source))
                self.assertEqual(count > 65535, rings == 270)
                for i, model in enumerate(models):
                    exported = meshio.read(folder / f"{i}.obj")
                    their_area, their_low, their_high, their_count = measure(exported)
                    self.assertAlmostEqual(their_area / area, 1, places=5, msg=model.name)
                    np.testing.assert_allclose(their_low, low, atol=1e-5, err_msg=model.name)
                    np.testing.assert_allclose(their_high, high, atol=1e-5, err_msg=model.name)
                    # assimp writes FBX with the corners of every triangle apart.
                    if model.suffix != ".fbx":
                        self.assertEqual(their_count, count, model.name)


unittest.main()
