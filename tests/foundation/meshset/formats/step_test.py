"""A STEP file of two roots, a box and a cylinder, written by OCCT's Draw and imported into a project."""
import math
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import meshio
import numpy as np

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "mesh-probe"
SCRIPT = """pload MODELING XDE
box b 10 20 30
pcylinder c 5 10
ttranslate c 30 0 0
XNewDoc D
XAddShape D b
XAddShape D c
WriteStep D {path}
exit
"""


def signed_volume(points, faces):
    a, b, c = (points[faces[:, i]] for i in range(3))
    return np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6


class Step(unittest.TestCase):
    def test_two_roots_face_outwards_and_enclose_their_volumes(self):
        with tempfile.TemporaryDirectory() as name:
            folder = Path(name)
            model = folder / "shapes.stp"
            (folder / "shapes.tcl").write_text(SCRIPT.format(path=model))
            subprocess.run(["occt-draw", "-b", "-f", folder / "shapes.tcl"], check=True, capture_output=True,
                           stdin=subprocess.DEVNULL)
            subprocess.run([PROBE, folder, model], check=True)
            mesh = meshio.read(folder / "0.obj")

        points, faces = mesh.points.astype(float), mesh.cells[0].data
        is_box = points[faces[:, 0], 0] < 20
        self.assertAlmostEqual(signed_volume(points, faces[is_box]), 10 * 20 * 30, places=3)
        cylinder = signed_volume(points, faces[~is_box])
        self.assertLessEqual(cylinder, math.pi * 5 ** 2 * 10)
        self.assertGreater(cylinder, 0.97 * math.pi * 5 ** 2 * 10)


unittest.main()
