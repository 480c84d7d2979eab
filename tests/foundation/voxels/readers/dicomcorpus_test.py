"""pydicom's own test files: none may crash the reader, and those it accepts must equal pydicom's pixels."""
import shutil
import sys
import unittest
import warnings
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).parents[1] / "probe"))
from packers import DICOM_CORPUS as CORPUS, expected_pixels
from probe import REFUSED, FolderTest, load, probe

MUST_BE_READ = {"CT_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm", "MR_small_jp2klossless.dcm",
                "JPEG2000.dcm", "JPGExtended.dcm", "SC_rgb_jpeg_gdcm.dcm", "SC_rgb_small_odd.dcm"}


class Corpus(FolderTest):
    def test_every_file_is_read_exactly_or_refused(self):
        warnings.simplefilter("ignore")
        accepted = set()
        for original in sorted(CORPUS.glob("*.dcm")):
            with self.subTest(original.name):
                path = Path(shutil.copy(original, self.new_folder()))
                result = probe("read", path, path.parent / "out")
                self.assertIn(result.returncode, (0, REFUSED), result.stderr)
                if result.returncode == REFUSED:
                    continue
                accepted.add(path.name)
                expected, tolerance = expected_pixels(path)
                if expected is not None:
                    np.testing.assert_allclose(load(path.parent / "out")[0].ravel(), expected.ravel(), atol=tolerance)
        self.assertEqual(MUST_BE_READ - accepted, set())


unittest.main()
