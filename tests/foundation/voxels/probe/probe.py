"""Shared by the Python tests of voxels: test volumes, and the volume-probe program.

Volumes are arrays indexed [frame, z, y, x, channel].
"""
import json
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np

PROGRAMS = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin"
DATA_TYPES = [np.uint8, np.uint16, np.uint32, np.float16, np.float32]
REFUSED = 1


def noise(shape, dtype, seed=1):
    """Values that span the whole range of an integer type, or both signs of a float."""
    random = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.floating):
        return (random.standard_normal(shape) * 100).astype(dtype)
    return random.integers(np.iinfo(dtype).min, np.iinfo(dtype).max, shape, dtype, endpoint=True)


#: What the libraries themselves leak when they give up on a damaged file.
LEAKS_OF_LIBRARIES = Path(__file__).with_name("libraryleaks.supp")


def probe(*arguments):
    # A mutated header may ask for more memory than there is; that must be a refusal under the sanitizers too.
    environment = dict(os.environ, TEVORAN_UNATTENDED="1", ASAN_OPTIONS="allocator_may_return_null=1:exitcode=99",
                       UBSAN_OPTIONS="exitcode=99", LSAN_OPTIONS=f"suppressions={LEAKS_OF_LIBRARIES}")
    return subprocess.run([PROGRAMS / "volume-probe", *map(str, arguments)], capture_output=True, text=True,
                          errors="replace", timeout=120, env=environment)


def load(path):
    """The volume and the description that the probe wrote."""
    text = Path(f"{path}.json").read_bytes().replace(b"\xb5m", "μm".encode())
    description = json.loads(text)
    return np.fromfile(path, DATA_TYPES[description["type"]]).reshape(description["shape"]), description


class FolderTest(unittest.TestCase):
    def new_folder(self):
        return Path(self.enterContext(tempfile.TemporaryDirectory()))

    def assert_same(self, actual, expected):
        self.assertEqual((actual.dtype, actual.shape), (expected.dtype, expected.shape))
        np.testing.assert_array_equal(actual, expected)
