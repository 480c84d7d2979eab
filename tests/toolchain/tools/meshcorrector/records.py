"""Checks, without the library, what meshcorrector_test.cpp left in a copy of a project's database.
Usage:
  records.py halves DATABASE SOURCE FOLDER NAME...
      SOURCE has no records left, and each NAME's geometry record holds the mesh that the tool made, which the test
      wrote to FOLDER/NAME: the stride, the index width and the vertex word count as 32-bit integers, then the
      vertices and the indices.
  records.py same DATABASE COPY
      Both databases hold the same keys with the same values."""

import struct
import sys
from contextlib import closing
from pathlib import Path

import numpy as np
import plyvel

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "foundation" / "meshset" / "formats"))
from meshrecords import read_geometry, read_records  # noqa: E402


def read_made(path):
    data = path.read_bytes()
    stride, width, words = struct.unpack_from("<iii", data)
    vertices = np.frombuffer(data, "<f4", words, 12).reshape(-1, stride)
    return vertices, np.frombuffer(data, f"<u{width}", offset=12 + 4 * words)


def check_halves(database, source, folder, names):
    records = read_records(database)
    left = [key for key in records if key.endswith(b"::" + source.encode())]
    assert not left, left
    for name in names:
        vertices, indices, box = read_geometry(records[b"meshes::" + name.encode()])
        made_vertices, made_indices = read_made(folder / name)
        # Word for word, the colour and normal words included.
        assert vertices.shape == made_vertices.shape, (name, vertices.shape, made_vertices.shape)
        assert vertices.tobytes() == made_vertices.tobytes(), name
        assert indices.dtype == made_indices.dtype, (name, indices.dtype, made_indices.dtype)
        np.testing.assert_array_equal(indices, made_indices)
        positions = vertices[:, :3]
        assert box == positions.min(0).tobytes() + positions.max(0).tobytes(), name
        assert records[b"meshBoundingBoxes::" + name.encode()] == box, name
        assert records[b"meshMeta::" + name.encode()] == struct.pack("<ii", len(vertices), len(indices) // 3), name


def check_same(database, copy):
    with closing(plyvel.DB(str(database))) as after, closing(plyvel.DB(str(copy))) as before:
        changed = sorted(set(before) ^ set(after))
    assert not changed, [key for key, _ in changed]


command, arguments = sys.argv[1], sys.argv[2:]
if command == "halves":
    check_halves(Path(arguments[0]), arguments[1], Path(arguments[2]), arguments[3:])
else:
    check_same(*map(Path, arguments))
print("ok")
