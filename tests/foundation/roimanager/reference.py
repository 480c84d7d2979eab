"""Decodes, without the library, the region that roimanager_test.cpp has stored. Usage: reference.py PROJECT_FOLDER"""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

# The project is open, and holds the lock of its working copy.
folder = Path(sys.argv[1])
db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
assert struct.unpack("<i6f", db.get(b"default::roiMeta::-1")) == (-1, -8, -8, -8, 8, 8, 8)
assert struct.unpack("<3f", db.get(b"default::roiMin::-1")) == (-4, -8, -16)
assert struct.unpack("<3f", db.get(b"default::roiMax::-1")) == (4, 8, 16)

mask = db.get(b"default::roiMask::-1")
assert struct.unpack_from("<4i", mask) == (1, 32, 32, 32)
labels = np.frombuffer(mask, "<u2", offset=16).reshape(32, 32, 32)
z, y, x = (np.indices(labels.shape) - 15.5) * np.array([1, 0.5, 0.25])[:, None, None, None]
assert np.array_equal(labels, np.where((x - 1) ** 2 + y**2 + z**2 <= 2.5**2, 0b100, 0))
