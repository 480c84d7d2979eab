"""Decodes, without the library, the skeleton that drawing_test.cpp has imported. Usage: reference.py PROJECT_FOLDER"""

import shutil
import struct
import sys
from pathlib import Path

import plyvel

# The neuron of the test, in voxels of one unit: id -> (type, x, y, z, radius, parent).
NEURON = {
    1: (1, 0, 0, 0, 2, -1),
    2: (3, 4, 0, 0, 0.5, 1),
    3: (3, 8, 0, 0, 0.5, 2),
    4: (3, 12, 0, 0, 0.5, 3),
    5: (3, 0, 0, 6, 0.5, 1),
    6: (3, 0, 0, 12, 0.5, 5),
    7: (3, -6, 0, -6, 0.5, 1),
    8: (3, -12, 0, -12, 0.5, 7),
}

# The project is open, and holds the lock of its working copy.
folder = Path(sys.argv[1])
db = plyvel.DB(str(shutil.copytree(folder / "volume_meta", folder / "copy")))

vertices = {}
for key, value in db.iterator(prefix=b"default::swcVertices::"):
    assert len(value) == 41, key
    vertex_id, x, y, z, radius, visited, kind = struct.unpack("<q3dfBi", value)
    assert key == b"default::swcVertices::%d" % vertex_id, key
    assert visited == 0, key
    vertices[vertex_id] = (kind, x, y, z, radius)
assert vertices == {i: v[:5] for i, v in NEURON.items()}, vertices

edges = set()
for key, value in db.iterator(prefix=b"default::edge::"):
    parent, child = struct.unpack("<qq", value)
    assert key == b"default::edge::%d-%d" % (parent, child), key
    edges.add((parent, child))
assert edges == {(v[5], i) for i, v in NEURON.items() if v[5] != -1}, edges
