"""Skeletons read and written without the library.

Usage: reference.py COMMAND PROJECT_FOLDER   A failed check ends with an exception.
"""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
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

# Vertices of an older project, in physical units of voxels of 0.5 x 1 x 2: id -> (type, x, y, z, radius).
VOXEL = (0.5, 1, 2)
LEGACY = {3: (1, 1.5, -2, 4, 1.75), 8: (3, -0.25, 6, -8, 0.35)}
RADIUS_SCALE = np.float32(np.float32(VOXEL[1] + VOXEL[0]) + VOXEL[2]) * np.float32(0.33333334)


def database(folder):
    """The project's working copy, named after its folder."""
    return folder / f"{folder.name}_meta"


def open_copy(folder):
    """Of the open project, which holds the lock of its working copy."""
    return plyvel.DB(str(shutil.copytree(database(folder), folder / "copy")))


def vertex_record(vertex_id, kind, x, y, z, radius):
    return struct.pack("<q3dfBi", vertex_id, x, y, z, radius, 0, kind)


def write_legacy(folder):
    """As the working copy that a crash leaves, which the next opening prefers to the snapshot."""
    db = plyvel.DB(str(database(folder)), create_if_missing=True)
    db.put(b"voxelSize", struct.pack("<3f", *VOXEL))
    for vertex_id, vertex in LEGACY.items():
        db.put(b"default::vertex::%d" % vertex_id, vertex_record(vertex_id, *vertex))
    db.put(b"default::edge::3-8", struct.pack("<qq", 3, 8))


def check_legacy(folder):
    """The older records were converted to voxels under the new keys and deleted."""
    db = open_copy(folder)
    assert not any(key.startswith(b"default::vertex::") for key, _ in db)
    for vertex_id, (kind, x, y, z, radius) in LEGACY.items():
        expected = (x / VOXEL[0], y / VOXEL[1], z / VOXEL[2])
        value = db.get(b"default::swcVertices::%d" % vertex_id)
        stored_id, *position, stored_radius, visited, stored_kind = struct.unpack("<q3dfBi", value)
        assert (stored_id, stored_kind) == (vertex_id, kind), value
        np.testing.assert_allclose(position, expected, rtol=1e-7)
        assert np.float32(stored_radius) == np.float32(np.float32(radius) / RADIUS_SCALE), stored_radius


def check_imported(folder):
    """The skeleton that drawing_test.cpp has imported."""
    db = open_copy(folder)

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


globals()[sys.argv[1]](Path(sys.argv[2]))
