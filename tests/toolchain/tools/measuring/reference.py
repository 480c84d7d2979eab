"""Checks, without the library, what measuring_test.cpp stored and exported.
Usage: reference.py PROJECT_FOLDER CSV_FILE JSON_FILE EXPECTED_FILE

The expected file has the voxel size, then a line "length" or "angle" for each measurement with its points in the
project's coordinates: the anchors of a length; the first arm's end, the vertex and the second arm's end of an angle.
The project's coordinate frame is the centred, physical one, so the files hold those same coordinates."""

import csv
import json
import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

folder, csv_file, json_file, expected_file = map(Path, sys.argv[1:5])
lines = expected_file.read_text().split("\n")
voxel = np.array(lines[0].split(), float)
lengths, angles = [], []
for line in filter(str.strip, lines[1:]):
    kind, *values = line.split()
    points = np.array(values, float).reshape(-1, 3)
    (lengths if kind == "length" else angles).append(points)


def segment_lengths(points):
    return np.linalg.norm(np.diff(points, axis=0), axis=1)


def degrees(ref1, vertex, ref2):
    a, b = ref1 - vertex, ref2 - vertex
    return np.degrees(np.arccos(np.clip(a @ b / (np.linalg.norm(a) * np.linalg.norm(b)), -1, 1)))


def near(found, wanted, what):
    """Places, against where the test put them."""
    assert np.allclose(found, wanted, rtol=0, atol=1e-3), (what, found, wanted)


def close(found, wanted, what):
    """Lengths, against those of the places that the same record holds."""
    assert np.allclose(found, wanted, rtol=1e-5, atol=0), (what, found, wanted)


# The project is open, and holds the lock of its working copy.
db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))


def number(name):
    return struct.unpack("<i", db.get(b"default::" + name))[0]


assert number(b"numberOfMeasurements") == len(lengths), number(b"numberOfMeasurements")
assert number(b"numberOfAngles") == len(angles), number(b"numberOfAngles")
for m, points in enumerate(lengths, 1):
    prefix = b"default::distanceMeasurements::%d::" % m
    records = sorted((int(key[len(prefix) :]), value) for key, value in db.iterator(prefix=prefix))
    assert [anchor for anchor, _ in records] == list(range(1, len(points) + 1)), records
    stored = np.array([struct.unpack("<5f", value) for _, value in records])
    near(stored[:, :3] * voxel, points, "stored anchors")
    steps = np.concatenate([[0], segment_lengths(stored[:, :3] * voxel)])
    close(stored[:, 3], steps, "stored segments")
    close(stored[:, 4], np.cumsum(steps), "stored running sums")
assert not list(db.iterator(prefix=b"default::distanceMeasurements::%d::" % (len(lengths) + 1))), "a deleted length"
for n, (ref1, vertex, ref2) in enumerate(angles, 1):
    stored = struct.unpack("<10f", db.get(b"default::angleMeasurements::%d" % n))
    in_voxels = np.array(stored[:9]).reshape(3, 3)
    near(in_voxels * voxel, [vertex, ref1, ref2], "stored angle")
    # The stored degrees are those between the points in voxels; loading measures the angle again.
    vertex_, ref1_, ref2_ = in_voxels
    assert abs(stored[9] - degrees(ref1_, vertex_, ref2_)) < 1e-3, (stored[9], degrees(ref1_, vertex_, ref2_))

with open(csv_file, newline="") as file:
    rows = list(csv.reader(file))
assert rows[0] == ["x1", "y1", "z1", "...", "xn", "yn", "zn"], rows[0]
assert len(rows) == 1 + len(lengths), rows
for row, points in zip(rows[1:], lengths):
    assert row[-1] == "", row
    near(np.array(row[:-1], float).reshape(-1, 3), points, "CSV anchors")

with open(json_file) as file:
    root = json.load(file)
assert len(root["measurements"]) == len(lengths) and len(root["angles"]) == len(angles), root


def point(value):
    return np.array([value["x"], value["y"], value["z"]])


for measurement, points in zip(root["measurements"], lengths):
    anchors = np.array([point(anchor) for anchor in measurement["anchors"]])
    near(anchors, points, "JSON anchors")
    close(measurement["length"], segment_lengths(anchors).sum(), "JSON length")
for angle, points in zip(root["angles"], angles):
    places = np.array([point(angle[name]) for name in ("ref1", "position", "ref2")])
    near(places, points, "JSON angle")
    assert abs(angle["angle"] - degrees(*places)) < 1e-3, (angle["angle"], degrees(*places))
