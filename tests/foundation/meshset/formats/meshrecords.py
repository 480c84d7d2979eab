"""Stored meshes, read by LevelDB and LZ4 alone as docs/mesh-records.md describes them."""
import struct
from contextlib import closing

import lz4.block
import numpy as np
import plyvel


def read_records(database):
    """Every record of the project's database, by its key without the project's prefix."""
    with closing(plyvel.DB(str(database))) as db:
        return {key.split(b"::", 1)[-1]: value for key, value in db}


def read_geometry(value):
    """A "meshes::" record's vertices (one row a vertex), its indices and the bytes that follow them: the box."""
    lists = []
    for _ in range(2):
        length, = struct.unpack_from("<i", value)
        size, width = struct.unpack_from("<ii", value, 4 + length)
        lists.append((lz4.block.decompress(value[4:4 + length], uncompressed_size=size), width))
        value = value[12 + length:]
    (vertices, stride), (indices, index_size) = lists
    return np.frombuffer(vertices, "<f4").reshape(-1, stride), np.frombuffer(indices, f"<u{index_size}"), value
