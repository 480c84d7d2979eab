"""Checks, without the library, the counting points that counting_test.cpp stored or exported.
Usage: reference.py PROJECT_FOLDER EXPECTED_FILE
       reference.py counts JSON_FILE REGIONS_PROOFED REGION_COUNT FINAL_COUNT

The expected file has the voxel size, the inverse model matrix (16 numbers, by columns), then one line per point:
the tip in world coordinates and the series. A counts export is a JSON document after a comment block with the
statistics of the last proofreading session."""

import json
import re
import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel


def check_counts(path, regions_proofed, region_count, final_count):
    text = Path(path).read_text()
    statistics, document = re.fullmatch(r"/\*\*\n(.*?)\*\*/\n(.*)", text, re.S).groups()
    lines = [line[2:] for line in statistics.splitlines()]
    assert lines[0] == "Proofreading Statistics", lines
    assert lines[1] == "%d of %d Regions Proofed" % (regions_proofed, region_count), lines[1]
    assert "Final Count: %d" % final_count in lines, lines
    points = json.loads(document)["countingPoints"]
    assert len(points) == final_count, (len(points), final_count)
    assert all(point["color"] == "Green" for point in points), points


if sys.argv[1] == "counts":
    check_counts(sys.argv[2], *map(int, sys.argv[3:6]))
    print("ok")
    sys.exit(0)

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
