"""Conversion into trees of small blocks, checked voxel by voxel at every level."""
import sys
import unittest
from pathlib import Path

import numpy as np
import tifffile

sys.path.insert(0, str(Path(__file__).parents[1] / "probe"))
from probe import DATA_TYPES, FolderTest, noise, probe
from projectfile import assert_holds

PLENTY = 1 << 30


class Conversion(FolderTest):
    def check(self, volume, block, height, memory=PLENTY):
        folder = self.new_folder()
        for frame, stack in enumerate(volume):
            with tifffile.TiffWriter(folder / f"t{frame}.tif") as file:
                for plane in stack:
                    layout = dict(planarconfig="contig") if plane.shape[-1] > 1 else {}
                    file.write(plane if layout else plane[..., 0], photometric="minisblack", metadata=None, **layout)
        result = probe("convert", folder / "t0.tif", folder / "project", *block, height, memory)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(assert_holds(folder / "project" / "p.qzg", volume)), height + 1)
        self.assertEqual(list((folder / "project").glob("*.scratch")), [])

    def test_every_type_and_channel_count(self):
        for dtype in DATA_TYPES:
            for channels in range(1, 5):
                with self.subTest(dtype=dtype, channels=channels):
                    self.check(noise((2, 9, 13, 21, channels), dtype), (6, 4, 4), 2)

    def test_awkward_shapes(self):
        for shape, block, height in [((1, 31, 33), (8, 4, 4), 3), ((8, 8, 16), (8, 4, 4), 1), ((1, 1, 1), (2, 2, 2), 2),
                                     ((5, 5, 5), (4, 4, 4), 2), ((3, 5, 7), (7, 5, 3), 0)]:
            with self.subTest(shape=shape):
                self.check(noise((1, *shape, 1), np.uint16), block, height)

    def test_slabs_that_exceed_the_memory_limit(self):
        self.check(noise((2, 27, 61, 125, 3), np.uint16), (32, 16, 8), 2, memory=1)


unittest.main()
