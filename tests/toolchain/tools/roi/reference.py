"""Checks, without the library, the region records that roitool_test.cpp stored.
Usage: reference.py region PROJECT_FOLDER EXPECTED_FILE
       reference.py mask PROJECT_FOLDER MASK_FILE

The expected file of a region has the voxel size, then the region's id and its lower and upper corners in the
project's units. The mask file holds the mask as the renderer read it back: its size as three 32-bit ints, then its
16-bit labels, x fastest."""

import shutil
import struct
import sys
import tempfile
from pathlib import Path

import numpy as np
import plyvel

PREFIX = "default::"
RASTER_R16 = 1


def open_copy(folder):
    """The application holds the database's lock, so a copy is read."""
    copy = Path(tempfile.mkdtemp()) / "meta"
    return plyvel.DB(str(shutil.copytree(folder / "volume_meta", copy)))


def read(db, key):
    value = db.get((PREFIX + key).encode())
    assert value is not None, "no record " + key
    return value


def check_region(db, expected):
    lines = expected.read_text().split("\n")
    voxel = np.array(lines[0].split(), float)
    fields = lines[1].split()
    region, low, high = int(fields[0]), np.array(fields[1:4], float), np.array(fields[4:7], float)

    meta = read(db, "roiMeta::%d" % region)
    assert len(meta) == struct.calcsize("<i6f"), len(meta)
    stored_id, *corners = struct.unpack("<i6f", meta)
    assert stored_id == region, stored_id
    # The region is stored in voxels, the corners in the project's units.
    assert np.allclose(np.array(corners[:3]) * voxel, low, atol=1e-4), (corners, low)
    assert np.allclose(np.array(corners[3:]) * voxel, high, atol=1e-4), (corners, high)
    for key, corner in (("roiMin::%d", low), ("roiMax::%d", high)):
        value = read(db, key % region)
        assert len(value) == 12, (key, len(value))
        assert np.allclose(struct.unpack("<3f", value), corner, atol=1e-4), (key, struct.unpack("<3f", value), corner)


def check_mask(db, shown):
    raw = shown.read_bytes()
    size = struct.unpack_from("<3i", raw)
    wanted = np.frombuffer(raw, np.uint16, offset=12).reshape(size[::-1])

    for key, value in db.iterator(prefix=(PREFIX + "roiMask::").encode()):
        data_type, *stored_size = struct.unpack_from("<i3i", value)
        assert data_type == RASTER_R16, data_type
        assert tuple(stored_size) == size, (stored_size, size)
        # Rows of 16-bit labels are padded to four bytes.
        row = (size[0] * 2 + 3) // 4 * 4
        assert len(value) == 16 + row * size[1] * size[2], len(value)
        rows = np.frombuffer(value, np.uint8, offset=16).reshape(size[2], size[1], row)
        stored = rows[:, :, : size[0] * 2].copy().view(np.uint16)
        assert np.array_equal(stored, wanted), (key, np.bincount(stored.ravel()), np.bincount(wanted.ravel()))
        return
    raise AssertionError("no mask is stored")


command, folder, expected = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
database = open_copy(folder)
{"region": check_region, "mask": check_mask}[command](database, expected)
print("ok")
