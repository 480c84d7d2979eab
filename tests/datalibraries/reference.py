"""The libraries' files, read and written without the library, for the tests to compare with.

Usage: reference.py COMMAND ARGUMENT...   A failed check ends with an exception.
"""

import base64
import io
import re
import sqlite3
import struct
import sys
import zipfile
from pathlib import Path

import plyvel
from PIL import Image


class Reader:
    def __init__(self, data):
        self.stream = io.BytesIO(data)

    def take(self, layout):
        values = struct.unpack("<" + layout, self.stream.read(struct.calcsize("<" + layout)))
        return values if len(values) > 1 else values[0]

    def text(self):
        return self.take(f"{self.take('i')}s").decode()

    def texts(self):
        return [self.text() for _ in range(self.take("i"))]

    def embedded(self):
        return self.take(f"{self.take('Q')}s")

    def finish(self):
        assert self.stream.read() == b""


def pack(*values):
    """Integers are 32-bit, bytes are embedded files, a list is counted and a tuple is not."""
    out = b""
    for value in values:
        if isinstance(value, bool):
            out += struct.pack("?", value)
        elif isinstance(value, int):
            out += struct.pack("<i", value)
        elif isinstance(value, str):
            out += struct.pack("<i", len(value.encode())) + value.encode()
        elif isinstance(value, bytes):
            out += struct.pack("<Q", len(value)) + value
        else:
            out += (pack(len(value)) if isinstance(value, list) else b"") + pack(*value)
    return out


# Two by two bytes, in rows padded to four.
PREVIEW = pack(0, 2, 2, 1) + bytes([1, 2, 0, 0, 3, 4, 0, 0])

EXERCISES = [
    (1, 0, 1, "menu", "why", 2, [("open", "main", "true", "", "Open it")]),
    (1, 1, 2, "choose", "why", ["a", "b"], 3, "b"),
    (1, 2, 1, "press", 4, "why", [(1, 4, True), (1, 2, False)]),
    (1, 3, 1, "read", "why", 5),
    (1, 4, 1, "pick", "why", 6, "soma"),
    (1, 5, 1, "hold", "Ruler", "Camera"),
]
OLD_AND_UNKNOWN_EXERCISES = [(1, 9), (1, 1, 1, "old", "why", ["x"], "x")]


def presentation(version, date, tags, exercises):
    narration = ("Intro", 12, b"stream") + ((PREVIEW,) if version >= 2 else ())
    modules = ([(1, "Quiz", exercises)], [0, 1]) if version >= 3 else ()
    return struct.pack("<HI", version, 77) + pack(
        "Tour", "Zoë", date, "A tour", tags, PREVIEW, [("Brain", "hash", "url")], [("a.pdf", 2, b"%PDF")], [narration], modules)


def write_presentation(path, version):
    Path(path).write_bytes(presentation(int(version), "2024-01-31T23:59:59Z", ["tag"], EXERCISES + OLD_AND_UNKNOWN_EXERCISES))


def check_presentation(path):
    data = Path(path).read_bytes()
    reader = Reader(data)
    assert (reader.take("HI"), reader.text(), reader.text()) == ((3, 77), "Tour", "Zoë")
    date = reader.text()
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", date), date
    assert data == presentation(3, date, [], EXERCISES)


def check_narration(path):
    reader = Reader(Path(path).read_bytes())
    fields = reader.take("HI"), reader.texts(), reader.texts(), reader.take("i"), reader.embedded(), reader.embedded()
    assert fields == ((1, 77), ["Brain", "Zoë"], ["a.png"], 12, b"stream", PREVIEW), fields
    reader.finish()


def open_picture(text):
    return Image.open(io.BytesIO(base64.b64decode(text, validate=True))).convert("RGB")


def check_card(database, picture):
    """The one card of the project "volume": frame 1, with a picture whose top half is red and bottom half blue."""
    [(key, value)] = list(plyvel.DB(database))
    assert re.fullmatch(rb"volume::[0-9a-f]{12}4[0-9a-f]{19}", key), key
    reader = Reader(value)
    reader.take("7f")
    assert reader.take("10f") == (1, 2, 3, 0, 0, 0, 1, 0.5, 0.5, 0.5)
    title, description, project, settings, name, full, thumbnail = (reader.text() for _ in range(7))
    assert re.fullmatch(r"\d{14}", title) and (description, project, name) == ("No Description", "volume", "")
    assert "ActiveRenderer" in settings
    assert reader.take("i??10f") == (1, True, False, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1)
    assert (reader.text(), reader.text()) == ("", "")
    reader.finish()

    for image, size in (open_picture(full), (100, 64)), (open_picture(thumbnail), (12, 8)), (Image.open(picture), (100, 64)):
        assert image.size == size
        assert (image.getpixel((0, 0)), image.getpixel((0, size[1] - 1))) == ((255, 0, 0), (0, 0, 255))


def write_picture(path, width, height):
    image = Image.new("RGB", (int(width), int(height)), "blue")
    image.paste("red", (0, 0, image.width, image.height // 2))
    image.save(path)


def check_picture(path, width, height):
    image = Image.open(path)
    assert image.size == (int(width), int(height)), image.size
    assert image.getpixel((0, 0)) == (255, 0, 0)


def write_notebook(folder, *pictures):
    """A card "c<n>" for each picture name; only "a.png" is in the media folder."""
    media = Path(folder) / "media"
    media.mkdir(parents=True)
    write_picture(media / "a.png", 101, 62)
    write_picture(Path(folder) / "secret.png", 8, 8)

    pose = '{"position": {"X": 1, "Y": 2, "Z": 3}, "scale": {"X": 4, "Y": 4, "Z": 4}}'
    tables = {
        "volumeattachment": [(7, "Brain", "s", pose, ",iso,shadow", 5)],
        "slidertable": [(1, "intensityR", 1.0, 7), (2, "intensityG", 0.5, 7), (3, "gamma", 2.0, 7), (4, "other", 9.0, 8)],
        "card": [(n, "Title", name, "Text", 0, 0, 0, pose, 0, 0, f"c{n}", 0, 7, 0, 0, 0, 0) for n, name in enumerate(pictures)],
    }
    with sqlite3.connect(Path(folder) / "localdb.sqlite") as database:
        for name, rows in tables.items():
            table, width = "NorvaneNotebookBackend_" + name, len(rows[0])
            database.execute(f"CREATE TABLE {table} ({','.join(f'c{i}' for i in range(width))})")
            database.executemany(f"INSERT INTO {table} VALUES ({','.join('?' * width)})", rows)


def write_zip(path, *names_and_contents):
    with zipfile.ZipFile(path, "w") as archive:
        for name, contents in zip(names_and_contents[::2], names_and_contents[1::2]):
            archive.writestr(name, contents)


if __name__ == "__main__":
    globals()[sys.argv[1]](*sys.argv[2:])
