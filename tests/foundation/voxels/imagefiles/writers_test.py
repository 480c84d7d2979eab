"""The image writers, judged by independent decoders."""
import sys
import unittest
from pathlib import Path

import numpy as np
import tifffile
from PIL import Image

sys.path.insert(0, str(Path(__file__).parents[1] / "probe"))
from probe import DATA_TYPES, FolderTest, noise, probe


class Writers(FolderTest):
    def rewrite(self, plane, name, *channels):
        folder = self.new_folder()
        layout = dict(planarconfig="contig") if plane.ndim == 3 else {}
        tifffile.imwrite(folder / "source.tif", plane, photometric="minisblack", **layout)
        self.log = probe("write", folder / "source.tif", folder / name, *channels).stderr
        return folder / name

    def test_png_has_the_last_row_on_top(self):
        for dtype, shape in [(np.uint16, ()), (np.uint8, ()), (np.uint8, (2,)), (np.uint8, (3,)), (np.uint8, (4,))]:
            with self.subTest(dtype=dtype, channels=shape):
                plane = noise((5, 7, *shape), dtype)
                np.testing.assert_array_equal(Image.open(self.rewrite(plane, "out.png")), plane[::-1])

    def test_png_keeps_16_bit_colour(self):
        plane = noise((5, 7, 3), np.uint16)
        np.testing.assert_array_equal(Image.open(self.rewrite(plane, "out.png")), plane[::-1] >> 8)

    def test_jpeg_has_the_last_row_on_top(self):
        y, x = np.mgrid[:101, :203]
        plane = np.dstack([2 * y, x, 255 - x]).astype(np.uint8)
        np.testing.assert_allclose(np.array(Image.open(self.rewrite(plane, "out.jpg")), int), plane[::-1], atol=6)

    def test_jpeg_refuses_what_is_not_rgb(self):
        self.assertFalse(self.rewrite(noise((5, 7), np.uint8), "out.jpg").exists())
        self.assertIn("E: ", self.log)

    def test_tiff_has_the_first_row_on_top(self):
        for dtype in DATA_TYPES:
            with self.subTest(dtype=dtype):
                plane = noise((5, 7, 3), dtype)
                self.assert_same(tifffile.imread(self.rewrite(plane, "out.tiff")), plane)
                self.assert_same(tifffile.imread(self.rewrite(plane, "out.tiff", 2, 0)), plane[..., [0, 2]])

    def test_a_file_that_cannot_be_made_is_logged(self):
        for extension in ("png", "jpg", "tiff"):
            self.rewrite(noise((5, 7, 3), np.uint8), f"source.tif/out.{extension}")
            self.assertRegex(self.log, f"E: .*out.{extension}")


unittest.main()
