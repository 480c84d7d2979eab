"""The statistics of masks painted over a converted volume, against NumPy's over the same voxels."""
import csv
import sys
import unittest
from pathlib import Path

import numpy as np
import tifffile

sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "probe"))
from probe import FolderTest, noise, probe

BLOCK, HEIGHT = (8, 4, 4), 2
#: Voxels of 0.25 x 0.5 x 0.25, as a resolution of 4 and 2 per unit gives them.
VOXEL = np.array([0.25, 0.5, 0.25])


def expected_rows(volume, labels):
    extent = np.array(BLOCK) << HEIGHT
    for label in np.unique(labels[labels > 0]):
        inside = labels == label
        voxels = volume[inside].astype(np.float64)
        corner = np.argwhere(inside)[:, ::-1].mean(axis=0)
        row = [label, inside.sum() * VOXEL.prod(), *((corner + 0.5 - extent / 2) * VOXEL)]
        for channel in voxels.T:
            row += [channel.min(), channel.max(), channel.sum(), channel.mean(), channel.std()]
        yield row


class MaskStatistics(FolderTest):
    def test_equal_numpys(self):
        for dtype, channels in [(np.uint16, 2), (np.uint8, 3), (np.float32, 1)]:
            with self.subTest(dtype=dtype.__name__, channels=channels):
                folder = self.new_folder()
                volume = noise((9, 13, 21, channels), dtype)
                labels = np.random.default_rng(3).choice(np.array([0, 0, 1, 2, 700], np.uint16), volume.shape[:3])
                layout = dict(planarconfig="contig") if channels > 1 else {}
                tifffile.imwrite(folder / "volume.tif", volume if layout else volume[..., 0], photometric="minisblack",
                                 resolution=(4, 2), resolutionunit="none", metadata=None, **layout)
                tifffile.imwrite(folder / "labels.tif", labels, photometric="minisblack", metadata=None)

                result = probe("masks", folder / "volume.tif", folder / "project", folder / "labels.tif", *BLOCK,
                               HEIGHT)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(folder / "project" / "masks.csv", newline="") as table:
                    rows = [[float(value) for value in row] for row in list(csv.reader(table))[1:]]
                np.testing.assert_allclose(rows, list(expected_rows(volume, labels)), rtol=1e-9, atol=1e-9)


unittest.main()
