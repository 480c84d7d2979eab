"""A reader of project files written from docs/project-format.md, and the pyramid that they should hold."""
import struct

import lz4.block
import numpy as np

from probe import DATA_TYPES

RECORD_START, RECORD_END = 0x75677666, 0x46687869


def read_levels(path):
    """The whole extent of each depth, root first. Every node must be written, and a frame's root last."""
    data = path.read_bytes()
    magic, _, x, y, z, frames, height, channels, data_type = struct.unpack_from("<II7i", data)
    assert magic == 0x5EDA8A6D
    dtype = np.dtype(DATA_TYPES[data_type])
    row_bytes = x * channels * dtype.itemsize
    pitch = (row_bytes + 3) // 4 * 4
    levels = [np.empty((frames, z << d, y << d, x << d, channels), dtype) for d in range(height + 1)]

    offset, written = 36, [[] for _ in range(frames)]
    while struct.unpack_from("<I", data, offset)[0] == RECORD_START:
        length, frame, node, kind = struct.unpack_from("<4i", data, offset + 4)
        payload = data[offset + 20:offset + 20 + length]
        assert struct.unpack_from("<I", data, offset + 20 + length)[0] == RECORD_END
        offset += 24 + length
        written[frame].append(node)

        rows = lz4.block.decompress(payload, pitch * y * z) if kind == 1 else payload
        block = np.frombuffer(rows, np.uint8).reshape(z, y, pitch)[..., :row_bytes].copy().view(dtype)
        depth, cell = 0, np.zeros(3, int)
        while node:
            node, child = divmod(node - 1, 8)
            cell += np.array([child >> 2, child >> 1 & 1, child & 1]) << depth
            depth += 1
        box = tuple(slice(c * n, (c + 1) * n) for c, n in zip(cell, (z, y, x)))
        levels[depth][(frame, *box)] = block.reshape(z, y, x, channels)

    for nodes in written:
        assert sorted(nodes) == list(range((8 ** (height + 1) - 1) // 7)) and nodes[-1] == 0
    return levels


def halved(volume):
    """The mean of each 2 x 2 x 2 voxels, or of as many of them as there are."""
    total, count = volume.astype(np.float64), np.ones(volume.shape[1:4])[None, ..., None]
    for axis in (1, 2, 3):
        pairs = np.arange(0, volume.shape[axis], 2)
        total, count = np.add.reduceat(total, pairs, axis), np.add.reduceat(count, pairs, axis)
    mean = total / count
    return (mean.astype(np.float32) if volume.dtype.kind == "f" else np.floor(mean + 0.5)).astype(volume.dtype)


def assert_holds(path, volume):
    """Full resolution is the volume, each level above the mean of the one below, and the padding zero."""
    levels = read_levels(path)
    for level in reversed(levels):
        assert level.dtype == volume.dtype
        padding = [(0, extent - size) for extent, size in zip(level.shape, volume.shape)]
        np.testing.assert_array_equal(level, np.pad(volume, padding))
        volume = halved(volume)
    return levels
