"""Marching cubes over masks split into blocks, held against scikit-image and SciPy."""
import os
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np
from scipy import ndimage
from skimage import measure

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "mc-probe"
MIN_COMPONENT = 100


def mesh(mask, blocks, *options):
    """The meshes of a mask indexed [z, y, x], with positions as (x, y, z)."""
    with tempfile.NamedTemporaryFile() as file:
        file.write(struct.pack("<3i", *mask.shape[::-1]) + (mask.astype(np.uint8) * 255).tobytes())
        file.flush()
        output = subprocess.run([PROBE, file.name, str(blocks), *options], check=True, capture_output=True).stdout
    meshes = []
    while output:
        vertex_count, triangle_count = struct.unpack_from("<2Q", output)
        output = output[16:]
        vertices = np.frombuffer(output, "<f4", 3 * vertex_count).reshape(-1, 3)
        output = output[12 * vertex_count:]
        faces = np.frombuffer(output, "<i8", 3 * triangle_count).reshape(-1, 3)
        output = output[24 * triangle_count:]
        meshes.append((vertices, faces))
    return meshes


def edge_uses(faces):
    """For each undirected edge, how often it runs each way."""
    directed = np.concatenate([faces[:, [0, 1]], faces[:, [1, 2]], faces[:, [2, 0]]])
    forward = directed[:, 0] < directed[:, 1]
    keys = np.sort(directed, axis=1)
    uses = {}
    for key, way in zip(map(tuple, keys), forward):
        uses.setdefault(key, [0, 0])[way] += 1
    return uses


def signed_volume(vertices, faces):
    a, b, c = (vertices[faces[:, i]].astype(float) for i in range(3))
    return np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6


def ball(size, centre, radius):
    z, y, x = np.indices((size,) * 3) + 0.5
    return (x - centre[0]) ** 2 + (y - centre[1]) ** 2 + (z - centre[2]) ** 2 < radius ** 2


class Volumes(unittest.TestCase):
    def assert_closed(self, faces):
        uses = edge_uses(faces)
        self.assertTrue(all(counts == [1, 1] for counts in uses.values()), "an edge without two triangles")
        return uses

    def test_sphere_across_eight_blocks_matches_lorensen(self):
        mask = ball(64, (31, 33, 32), 20)
        (vertices, faces), = mesh(mask, 2)
        expected, expected_faces, _, _ = measure.marching_cubes(mask.astype(np.float32), 0.5, method="lorensen")
        ours = np.unique(np.round(vertices.astype(float), 3), axis=0)
        theirs = np.unique(np.round(expected[:, ::-1] + 0.5, 3), axis=0)
        np.testing.assert_array_equal(ours, theirs)
        self.assertEqual(len(faces), len(expected_faces))

        uses = self.assert_closed(faces)
        self.assertEqual(len(vertices) - len(uses) + len(faces), 2)
        volume = signed_volume(vertices, faces)
        self.assertGreater(volume, 0)
        self.assertLess(abs(volume - mask.sum()) / mask.sum(), 0.03)

    def test_simplified_sphere_stays_closed(self):
        mask = ball(64, (32, 32, 32), 20)
        (_, full), = mesh(mask, 2)
        (vertices, faces), = mesh(mask, 2, "simplify")
        self.assertLessEqual(len(faces), len(full) // 3)
        uses = self.assert_closed(faces)
        self.assertEqual(len(vertices) - len(uses) + len(faces), 2)
        self.assertLess(abs(signed_volume(vertices, faces) - mask.sum()) / mask.sum(), 0.03)

    def test_components_are_the_labelled_blobs_above_the_limit(self):
        # Blobs of several sizes, one to a cell of a 4 x 4 x 4 grid, so that none touch.
        random = np.random.default_rng(3)
        mask = np.zeros((64, 64, 64), bool)
        for cell in np.ndindex(4, 4, 4):
            if random.uniform() < 0.6:
                mask |= ball(64, 16 * np.array(cell) + random.uniform(7.5, 8.5, 3), random.choice([0.8, 1.5, 2.5, 4, 7]))
        labels, count = ndimage.label(mask)
        expected = []
        for label in range(1, count + 1):
            blob = np.pad(labels == label, 1)
            vertices, faces, _, _ = measure.marching_cubes(blob.astype(np.float32), 0.5, method="lorensen")
            if len(np.unique(vertices, axis=0)) >= MIN_COMPONENT and len(faces) >= MIN_COMPONENT:
                expected.append(int(blob.sum()))
        self.assertGreater(count, len(expected))

        parts = mesh(mask, 2, "components")
        self.assertEqual(len(parts), len(expected))
        np.testing.assert_allclose(sorted(signed_volume(*part) for part in parts), sorted(expected), rtol=0.15)

        # Simplifying comes first, and may take a small blob below the limit.
        simplified = mesh(mask, 2, "components", "simplify")
        self.assertLessEqual(len(simplified), len(expected))
        self.assertGreater(len(simplified), 0)
        for vertices, faces in parts + simplified:
            self.assert_closed(faces)
            volume = signed_volume(vertices, faces)
            self.assertTrue(any(abs(volume - blob) < 0.15 * blob for blob in expected), volume)

unittest.main()
