"""Checks, without the library, the review that meshreview_test.cpp stored.
Usage: reference.py DATABASE_FOLDER KEY [TAG GRADE MARKERS]...

The record under KEY is the review as JSON text after its 32-bit length. Each TAG must have the grade and that many
markers, each with a colour and a position."""

import json
import shutil
import struct
import sys
from pathlib import Path

import plyvel

database, key, wanted = Path(sys.argv[1]), sys.argv[2], sys.argv[3:]

db = plyvel.DB(str(shutil.copytree(database, database.parent / "review_copy")))
value = db.get(key.encode())
assert value is not None, key
(length,) = struct.unpack_from("<I", value)
assert len(value) == 4 + length, (len(value), length)
review = json.loads(value[4:].decode())
for tag, grade, markers in zip(wanted[0::3], wanted[1::3], map(int, wanted[2::3])):
    entries = [entry for entry in review["meshReview"] if entry["label"] == tag]
    assert len(entries) == 1, (tag, review)
    entry = entries[0]
    assert entry["grade"] == grade, entry
    stored = entry["pointMarkers"] or []
    assert len(stored) == markers, (tag, len(stored), markers)
    assert all({"color", "x", "y", "z"} <= set(marker) for marker in stored), stored
print("ok")
