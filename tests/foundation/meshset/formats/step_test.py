"""A STEP file of two roots, a box and a cylinder, written by OCCT's Draw and imported into a project."""
import math
import os
import re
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


ENTITY = re.compile(r"#\d+ *=")
REAL = re.compile(r"-?\d+\.\d*(?:E[+-]?\d+)?")
REFERENCE = re.compile(r"(?<=[(,])#\d+")

#: Each changes one entity's line of the file.
MUTATIONS = {
    "renumbered": lambda line, other: ENTITY.sub(f"#{10 ** 7 + len(other)}=", line, count=1),
    "takes the number of another": lambda line, other: ENTITY.sub(ENTITY.match(other)[0], line, count=1),
    "refers to nothing": lambda line, other: REFERENCE.sub("#99999999", line, count=1),
    "refers to itself": lambda line, other: REFERENCE.sub(ENTITY.match(line)[0][:-1].strip(), line, count=1),
    "not a number": lambda line, other: REAL.sub("nan", line, count=1),
    "infinite": lambda line, other: REAL.sub("1.E400", line, count=1),
    "cut short": lambda line, other: line[:len(line) // 2],
    "of another type": lambda line, other: ENTITY.match(line)[0] + other.split("=", 1)[1],
}


def write_shapes(folder):
    model = folder / "shapes.stp"
    (folder / "shapes.tcl").write_text(SCRIPT.format(path=model))
    subprocess.run(["occt-draw", "-b", "-f", folder / "shapes.tcl"], check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)
    return model


def import_model(folder, model):
    folder.mkdir()
    return subprocess.run([PROBE, folder, model], capture_output=True, text=True, errors="replace", timeout=60)


class Step(unittest.TestCase):
    def test_two_roots_face_outwards_and_enclose_their_volumes(self):
        with tempfile.TemporaryDirectory() as name:
            folder = Path(name)
            model = write_shapes(folder)
            subprocess.run([PROBE, folder, model], check=True)
            mesh = meshio.read(folder / "0.obj")

        points, faces = mesh.points.astype(float), mesh.cells[0].data
        is_box = points[faces[:, 0], 0] < 20
        self.assertAlmostEqual(signed_volume(points, faces[is_box]), 10 * 20 * 30, places=3)
        cylinder = signed_volume(points, faces[~is_box])
        self.assertLessEqual(cylinder, math.pi * 5 ** 2 * 10)
        self.assertGreater(cylinder, 0.97 * math.pi * 5 ** 2 * 10)

    def test_a_damaged_entity_is_refused_or_imported_and_never_crashes_or_hangs(self):
        random = np.random.default_rng(11)
        with tempfile.TemporaryDirectory() as name:
            folder = Path(name)
            lines = write_shapes(folder).read_text().splitlines()
            entities = [i for i, line in enumerate(lines) if ENTITY.match(line)]
            points = [i for i in entities if "CARTESIAN_POINT" in lines[i]]
            for attempt in range(5 * len(MUTATIONS)):
                kind = list(MUTATIONS)[attempt % len(MUTATIONS)]
                target, other = random.choice(points if attempt < len(MUTATIONS) else entities, 2, replace=False)
                with self.subTest(kind, line=lines[target]):
                    mutant = folder / f"{attempt}.stp"
                    changed = MUTATIONS[kind](lines[target], lines[other])
                    if changed == lines[target]:
                        continue
                    mutant.write_text("\n".join(lines[:target] + [changed] + lines[target + 1:]) + "\n")
                    result = import_model(folder / str(attempt), mutant)
                    self.assertIn(result.returncode, (0, 1), result.stderr[-3000:])
                    if result.returncode:
                        self.assertRegex(result.stderr, f"W: .*{mutant.name} was not imported")
                    if kind in ("refers to nothing", "not a number", "infinite"):
                        self.assertEqual(result.returncode, 1, changed)


unittest.main()
