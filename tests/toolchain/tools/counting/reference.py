"""Checks, without the library, the counting points that counting_test.cpp stored.
Usage: reference.py PROJECT_FOLDER EXPECTED_FILE

The expected file has the voxel size, the inverse model matrix (16 numbers, by columns), then one line per point:
the tip in world coordinates and the series."""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

folder, expected = Path(sys.argv[1]), Path(sys.argv[2]).read_text().split("\n")
voxel = np.array(expected[0].split(), float)
inverse = np.array(expected[1].split(), float).reshape(4, 4).T
wanted = [np.array(line.split(), float) for line in expected[2:] if line.strip()]

db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
stored = []
for key, value in db.iterator(prefix=b"default::countingPoints::"):
    assert len(value) == struct.calcsize("<3fii"), (key, len(value))
    *position, series, _ = struct.unpack("<3fii", value)
    stored.append((np.array(position) * voxel, series))

assert len(stored) == len(wanted), (len(stored), len(wanted))
for point in wanted:
    local = (inverse @ np.append(point[:3], 1))[:3]
    distances = [np.linalg.norm(position - local) if series == int(point[3]) else np.inf for position, series in stored]
    assert min(distances) < 1e-4, (point, min(distances))
print("ok")
