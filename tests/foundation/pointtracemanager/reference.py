"""Traces and onion series, read and written without the library, for a volume of 32 voxels of 0.5 x 1 x 2.

Usage: reference.py COMMAND PROJECT_FOLDER   A failed check ends with an exception.
"""

import csv
import json
import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

VOXEL = np.array([0.5, 1, 2])
POINTS = {2: (1, -3, 5), 5: (-2.25, 7, 0.5)}  # By frame; centred and physical.
GREEN = (0, 240, 15)


def pack_points(scale):
    return struct.pack("<i", len(POINTS)) + b"".join(struct.pack("<i3f", f, *(p * scale)) for f, p in POINTS.items())


def series_record(scale):
    return struct.pack("<3i", *GREEN) + pack_points(scale)


def trace_record(scale):
    return struct.pack("<i5s", 5, b"Green") + pack_points(scale)


def write_legacy(folder):
    """As the working copy that a crash leaves, which the next opening prefers to the snapshot."""
    db = plyvel.DB(str(folder / "volume_meta"), create_if_missing=True)
    db.put(b"voxelSize", struct.pack("<3f", *VOXEL))
    db.put(b"default::onion_series::3", series_record(np.ones(3)))
    db.put(b"default::traces::0", trace_record(np.ones(3)))


def check_database(folder):
    """Of the open project, which holds the lock of its working copy."""
    db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))
    assert db.get(b"default::multiTracking::3") == series_record(1 / VOXEL)
    assert db.get(b"default::tracking::Green") == trace_record(1 / VOXEL)
    assert not any(key.startswith((b"default::onion_series", b"default::traces")) for key, _ in db)


def check_exports(folder):
    """The files are named after the numbers of their origin and units."""
    for origin, units in np.ndindex(2, 2):
        expected = [(f, *(p / VOXEL + 16 * origin) * (VOXEL if units else 1)) for f, p in POINTS.items()]
        stem = folder / f"{origin}{units}"
        onion = list(csv.DictReader(open(f"{stem}onion.csv")))
        trace = list(csv.DictReader(open(f"{stem}trace.csv")))
        document = json.load(open(f"{stem}trace.json"))["traceList"]

        assert {(row["SERIES"], row["COLOR"]) for row in onion} == {("3", "Green")}
        assert {row["series"] for row in trace} == {"Green"} and len(document) == 7
        for rows, columns in [(onion, "FRAME X Y Z"), (trace, "frame x y z"), (document["Green"], "frame x y z")]:
            np.testing.assert_allclose([[float(row[c]) for c in columns.split()] for row in rows], expected)


globals()[sys.argv[1]](Path(sys.argv[2]))
