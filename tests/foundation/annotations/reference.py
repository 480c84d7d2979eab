"""Decodes, without the library, the annotations that annotations_test.cpp stores with voxels of 0.5 x 2 x 1.
Usage: reference.py PROJECT_FOLDER"""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

VOXEL = np.array([0.5, 2, 1])

# The project is open, and holds the lock of its working copy.
folder = Path(sys.argv[1])
db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))


def record(name, layout):
    value = db.get(b"default::" + name.encode())
    assert value is not None, name
    assert len(value) == struct.calcsize(layout), (name, len(value))
    return struct.unpack(layout, value)


def voxels(*physical):
    return tuple(np.array(physical) / VOXEL)


# A point: position, series, id.
assert record("countingPoints::-1", "<3fii") == (*voxels(1, 4, 6), 3, -1)

# A length from (0, 0, 0) to (3, 4, 0): each anchor with its segment's and the running length, in physical units.
assert record("distanceMeasurements::1::1", "<5f") == (0, 0, 0, 0, 0)
assert record("distanceMeasurements::1::2", "<5f") == (*voxels(3, 4, 0), 5, 5)
assert record("numberOfMeasurements", "<i") == (1,)

# An angle: vertex, two arm ends and the angle between the arms, all of the points in voxels.
angle = record("angleMeasurements::1", "<10f")
vertex, first, second = (np.array(angle[i : i + 3]) for i in (0, 3, 6))
assert (tuple(vertex), tuple(first), tuple(second)) == ((0, 0, 0), voxels(1, 0, 0), voxels(2, 2, 0))
arms = first - vertex, second - vertex
expected = np.degrees(np.arccos(arms[0] @ arms[1] / np.linalg.norm(arms[0]) / np.linalg.norm(arms[1])))
assert abs(angle[9] - expected) < 1e-4, angle

# An arrow: tip and tail, two floats, two colours, length, two radii, id.
arrow = record("arrowDecorations::0", "<8f2f8if2fi")
assert arrow[0:8] == (*voxels(2, 4, 6), 1, *voxels(4, 4, 6), 1)
assert arrow[10:14] == (1, 2, 3, 4)
assert arrow[18] == np.linalg.norm(np.array(arrow[0:3]) - np.array(arrow[4:7]))
assert arrow[21] == 0

# A box: its least and greatest corners, two colours, edge radius, id.
box = record("boxDecorations::0", "<8f8ifi")
corners = np.array([voxels(5, 0, 7), voxels(1, 4, 2)])
assert box[0:8] == (*corners.min(axis=0), 1, *corners.max(axis=0), 1)
assert box[8:16] == (5, 6, 7, 8, 255, 255, 255, 255) and box[16] == 0.25 and box[17] == 0

# A label: position, text, scale, and a key that repeats them.
name = "labelInstancesScaled::Nucleus%f_%f_%f_scale:%f" % (*voxels(2, 6, 7), 0.001)
label = record(name, "<3fi7sf")
assert label[0:5] == (*voxels(2, 6, 7), 7, b"Nucleus") and abs(label[5] - 0.001) < 1e-9

# The strokes: a list of lists of nodes of position, normal, colour, size, stroke, command and brush, in physical units.
drawings = db.get(b"default::drawings")
strokes, nodes = struct.unpack_from("<ii", drawings)
node = "<3f3f3ffHii"
assert (strokes, nodes) == (1, 2) and len(drawings) == 8 + 2 * struct.calcsize(node)
for i, position in enumerate([(0, 0, 0), (1, 2, 3)]):
    fields = struct.unpack_from(node, drawings, 8 + i * struct.calcsize(node))
    assert fields[0:3] == position and fields[3:6] == (0, -1, 0) and fields[6:10] == (255, 0, 15, 0.5), fields
