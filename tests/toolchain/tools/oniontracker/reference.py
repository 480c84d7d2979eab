"""Checks, without the library, the onion series that oniontracker_test.cpp stored.
Usage: reference.py PROJECT_FOLDER EXPECTED_FILE

The expected file has the voxel size, then one line per series: its colour (three ints), its point count, and for each
point the frame and the position in the project's coordinates."""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

folder, lines = Path(sys.argv[1]), Path(sys.argv[2]).read_text().split("\n")
voxel = np.array(lines[0].split(), float)
wanted = []
for line in lines[1:]:
    if not line.strip():
        continue
    values = line.split()
    color, count = tuple(int(v) for v in values[:3]), int(values[3])
    points = {int(values[4 + 4 * i]): np.array(values[5 + 4 * i:8 + 4 * i], float) for i in range(count)}
    wanted.append((color, points))


def decode(record):
    color = struct.unpack_from("<3i", record)
    (count,) = struct.unpack_from("<i", record, 12)
    assert len(record) == 16 + 16 * count, len(record)
    points = {}
    for i in range(count):
        frame, *position = struct.unpack_from("<i3f", record, 16 + 16 * i)
        points[frame] = np.array(position) * voxel
    return color, points


db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
stored = [decode(value) for _, value in db.iterator(prefix=b"default::multiTracking::")]
assert len(stored) == len(wanted), (len(stored), len(wanted))
for color, points in wanted:
    match = [s for s in stored if s[0] == color and sorted(s[1]) == sorted(points)]
    assert match, (color, points, stored)
    for frame, position in points.items():
        assert np.allclose(match[0][1][frame], position, atol=1e-4), (frame, match[0][1][frame], position)
