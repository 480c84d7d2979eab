"""Reads, without the library, the cuts that cutplane_test.cpp stored, and checks them against the planes it worked out.
Usage: cuts.py PROJECT_FOLDER A,B,C,D...

The volume's menu stores the cuts in use, in order, as an int32 count and four float32 each."""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

folder = Path(sys.argv[1])
expected = np.array([[float(x) for x in plane.split(",")] for plane in sys.argv[2:]])

db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
value = db.get(b"default::cutPlaneList")
assert value is not None, sorted(db.iterator(include_value=False))
(count,) = struct.unpack_from("<i", value)
assert len(value) == 4 + 16 * count, (count, len(value))
stored = np.array(struct.unpack_from(f"<{4 * count}f", value, 4)).reshape(count, 4)
assert stored.shape == expected.shape, (stored, expected)
assert np.allclose(stored, expected, atol=1e-4), (stored, expected)
print("cuts", count)
