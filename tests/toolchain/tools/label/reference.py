"""Checks, without the library, the labels that label_test.cpp stored.
Usage: reference.py PROJECT_FOLDER EXPECTED_FILE

The expected file has the voxel size, then one line per label: its text, its position in the project's physical
units and its scale."""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

folder, lines = Path(sys.argv[1]), Path(sys.argv[2]).read_text().split("\n")
voxel = np.array(lines[0].split(), float)
wanted = [line.split() for line in lines[1:] if line.strip()]

db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
stored = []
for key, value in db.iterator(prefix=b"default::labelInstancesScaled::"):
    *position, length = struct.unpack_from("<3fi", value)
    text = value[16 : 16 + length].decode()
    (scale,) = struct.unpack_from("<f", value, 16 + length)
    assert len(value) == 20 + length, key
    expected_key = "labelInstancesScaled::%s%f_%f_%f_scale:%f" % (text, *position, scale)
    assert key.decode() == "default::" + expected_key, (key, expected_key)
    stored.append((text, np.array(position), scale))

assert len(stored) == len(wanted), (stored, wanted)
for text, x, y, z, scale in wanted:
    position = np.array([float(x), float(y), float(z)]) / voxel
    assert any(t == text and np.allclose(p, position, atol=1e-4) and abs(s - float(scale)) < 1e-7 for t, p, s in stored), (
        text, position, stored)
print("ok")
