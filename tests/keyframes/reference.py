"""Key-frame tracks read and written without the library.

Usage: reference.py COMMAND PROJECT_FOLDER [ARGUMENT]   A failed check ends with an exception.
"""

import shutil
import struct
import sys
from pathlib import Path

import plyvel

SECTIONS = 30
VALUES_BYTES = 7980  # The values record of version 28.


def open_copy(folder):
    """Of the project's working copy, whose lock an open project holds."""
    copy = folder / "copy"
    shutil.rmtree(copy, ignore_errors=True)
    return plyvel.DB(str(shutil.copytree(folder / f"{folder.name}_meta", copy)))


def world_state_frames(record):
    """(start, hold) of each key frame, each followed by its values record and its state buffer."""
    (count,) = struct.unpack_from("<i", record)
    position, frames = 4, []
    for _ in range(count):
        (start,) = struct.unpack_from("<i", record, position)
        position += 4 + VALUES_BYTES
        assert struct.unpack_from("<Q", record, position) == (SECTIONS,)
        position += 8 + SECTIONS * 8
        (length,) = struct.unpack_from("<Q", record, position)
        position += 8 + length
        (hold,) = struct.unpack_from("<i", record, position)
        position += 4
        frames.append((start, hold))
    assert position == len(record), (position, len(record))
    return frames


def check_movie(folder, expected):
    db = open_copy(folder)
    frames = world_state_frames(db.get(b"default::worldStateTrack"))
    assert frames == eval(expected), frames


def check_camera(folder, expected):
    db = open_copy(folder)
    record = db.get(b"default::cameraValueTrack")
    (count,) = struct.unpack_from("<i", record)
    assert len(record) == 4 + 72 * count
    frames = [struct.unpack_from("<i16fi", record, 4 + 72 * i) for i in range(count)]
    assert [(f[0], f[1:4], f[17]) for f in frames] == eval(expected), frames


def check_absent(folder, _):
    assert open_copy(folder).get(b"default::worldStateTrack") is None


def check_unchanged(folder, _):
    assert open_copy(folder).get(b"default::worldStateTrack") == (folder / "stored.bin").read_bytes()


COMMANDS = {"movie": check_movie, "camera": check_camera, "absent": check_absent, "unchanged": check_unchanged}

if __name__ == "__main__":
    COMMANDS[sys.argv[1]](Path(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else "")
