"""Regions read and written without the library, in a volume of 32 voxels of 0.5 x 1 x 2.

Usage: reference.py COMMAND PROJECT_FOLDER   A failed check ends with an exception.
"""

import shutil
import struct
import sys
from pathlib import Path

import numpy as np
import plyvel

R8, R16 = 0, 1
LEGACY_SIZE = (5, 6, 7)  # x, y, z; rows of 5 bytes are padded to 8.


def legacy_labels():
    x, y, z = LEGACY_SIZE
    return (np.arange(x * y * z) % 7).reshape(z, y, x).astype(np.uint8)


def database(folder):
    """The project's working copy, named after its folder."""
    return folder / f"{folder.name}_meta"


def open_copy(folder):
    """Of the open project, which holds the lock of its working copy."""
    return plyvel.DB(str(shutil.copytree(database(folder), folder / "copy")))


def check_painted(folder):
    """The region that roimanager_test.cpp has stored."""
    db = open_copy(folder)
    assert struct.unpack("<i6f", db.get(b"default::roiMeta::-1")) == (-1, -8, -8, -8, 8, 8, 8)
    assert struct.unpack("<3f", db.get(b"default::roiMin::-1")) == (-4, -8, -16)
    assert struct.unpack("<3f", db.get(b"default::roiMax::-1")) == (4, 8, 16)

    mask = db.get(b"default::roiMask::-1")
    assert struct.unpack_from("<4i", mask) == (R16, 32, 32, 32)
    labels = np.frombuffer(mask, "<u2", offset=16).reshape(32, 32, 32)
    z, y, x = (np.indices(labels.shape) - 15.5) * np.array([1, 0.5, 0.25])[:, None, None, None]
    assert np.array_equal(labels, np.where((x - 1) ** 2 + y**2 + z**2 <= 2.5**2, 0b100, 0))


def write_legacy(folder):
    """An older project's region with an 8-bit mask, as the working copy that a crash leaves."""
    db = plyvel.DB(str(database(folder)), create_if_missing=True)
    db.put(b"voxelSize", struct.pack("<3f", 0.5, 1, 2))
    db.put(b"default::roiMeta::1", struct.pack("<i6f", 1, -8, -8, -8, 8, 8, 8))
    db.put(b"default::roiMin::1", struct.pack("<3f", -4, -8, -16))
    db.put(b"default::roiMax::1", struct.pack("<3f", 4, 8, 16))
    rows = np.pad(legacy_labels(), ((0, 0), (0, 0), (0, 3)))
    db.put(b"default::roiMask::1", struct.pack("<4i", R8, *LEGACY_SIZE) + rows.tobytes())


def check_legacy(folder):
    """The selected region's mask was widened to 16 bits, value for value, and its region kept."""
    db = open_copy(folder)
    assert struct.unpack("<i6f", db.get(b"default::roiMeta::1")) == (1, -8, -8, -8, 8, 8, 8)
    mask = db.get(b"default::roiMask::1")
    assert struct.unpack_from("<4i", mask) == (R16, *LEGACY_SIZE)
    x, y, z = LEGACY_SIZE
    rows = np.frombuffer(mask, "<u2", offset=16).reshape(z, y, x + 1)  # Rows of 10 bytes are padded to 12.
    assert np.array_equal(rows[..., :x], legacy_labels())


globals()[sys.argv[1]](Path(sys.argv[2]))
