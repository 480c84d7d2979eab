"""Stored meshes, read by LevelDB and LZ4 alone as docs/mesh-records.md describes them."""
import os
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np

from meshrecords import read_geometry, read_records

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "mesh-probe"


class Records(unittest.TestCase):
    def test_geometry_on_either_side_of_the_index_limit(self):
        for count, index_size in (65535, 2), (65536, 4):
            with self.subTest(count), tempfile.TemporaryDirectory() as name:
                folder, random = Path(name), np.random.default_rng(count)
                points = random.integers(-800, 800, (count, 3)).astype("<f4")
                faces = np.resize(random.permutation(count), (count, 3)).astype("<i4")
                (folder / "a:b.ng").write_bytes(struct.pack("<i", count) + (8 * points).tobytes() + faces.tobytes())
                subprocess.run([PROBE, folder, folder / "a:b.ng"], check=True)

                records = read_records(folder / "p" / "p_meta")
                vertices, indices, box = read_geometry(records[b"meshes::a:b.ng"])
                np.testing.assert_array_equal(vertices[:, :3], points)
                np.testing.assert_array_equal(indices, faces.ravel())
                self.assertEqual(indices.itemsize, index_size)
                self.assertEqual(box, points.min(0).tobytes() + points.max(0).tobytes())
                self.assertEqual(records[b"meshBoundingBoxes::a:b.ng"], box)
                self.assertEqual(records[b"meshMeta::a:b.ng"], struct.pack("<ii", count, count))

                a, b, c = points[faces].astype(float).transpose(1, 0, 2)
                normals = np.zeros((count, 3))
                np.add.at(normals, faces, np.cross(b - a, c - a)[:, None])
                normals *= 127 / np.linalg.norm(normals, axis=1, keepdims=True)
                stored = vertices[:, 3].copy().view("i1").reshape(-1, 4)
                np.testing.assert_allclose(stored[:, :3] + 0.5, normals, atol=0.51)

                lines = (folder / "0.obj").read_text().splitlines()
                self.assertEqual(lines, ["v %f %f %f" % tuple(point) for point in points] +
                                 ["f %d %d %d" % tuple(face + 1) for face in faces])


unittest.main()
