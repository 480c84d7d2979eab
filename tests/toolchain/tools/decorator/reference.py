"""Decodes, without the library, the decorations that decorator_test.cpp stored.
Usage: reference.py PROJECT_FOLDER EXPECTED_FILE

The expected file has the voxel size, then a line for each decoration: "arrow" or "box", the colour (four ints), the
radius, and the two clicks in the project's coordinates (for an arrow the tip first)."""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

ARROW, BOX = struct.Struct("<8f2f8if2fi"), struct.Struct("<8f8ifi")

folder, lines = Path(sys.argv[1]), Path(sys.argv[2]).read_text().split("\n")
voxel = np.array(lines[0].split(), float)
wanted = {"arrow": [], "box": []}
for line in filter(str.strip, lines[1:]):
    kind, *values = line.split()
    wanted[kind].append((tuple(int(v) for v in values[:4]), float(values[4]), np.array(values[5:11], float).reshape(2, 3)))

# The project is open, and holds the lock of its working copy.
db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))


def stored(name, layout):
    records = [layout.unpack(value) for _, value in db.iterator(prefix=b"default::" + name + b"::")]
    assert all(len(value) == layout.size for _, value in db.iterator(prefix=b"default::" + name + b"::"))
    return sorted(records, key=lambda record: record[-1])


def corners(record):
    """The two points of a record, in the project's coordinates; each has w = 1."""
    assert record[3] == 1 and record[7] == 1, record[:8]
    return np.array([record[0:3], record[4:7]]) * voxel


arrows = stored(b"arrowDecorations", ARROW)
assert len(arrows) == len(wanted["arrow"]), arrows
assert struct.unpack("<i", db.get(b"default::m_arrow_count"))[0] == len(arrows)
for arrow, (color, radius, clicks) in zip(arrows, wanted["arrow"]):
    assert np.allclose(corners(arrow), clicks, atol=1e-3), (corners(arrow), clicks)
    assert arrow[10:14] == color, arrow[10:14]
    assert abs(arrow[20] - radius) < 1e-4 * max(1, radius), (arrow[20], radius)

boxes = stored(b"boxDecorations", BOX)
assert len(boxes) == len(wanted["box"]), boxes
assert struct.unpack("<i", db.get(b"default::m_box_count"))[0] == len(boxes)
for box, (color, radius, clicks) in zip(boxes, wanted["box"]):
    assert np.allclose(corners(box), [clicks.min(axis=0), clicks.max(axis=0)], atol=1e-3), (corners(box), clicks)
    assert box[8:12] == color, box[8:12]
    assert abs(box[16] - radius) < 1e-4 * max(1, radius), (box[16], radius)
