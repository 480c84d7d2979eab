"""Checks multivariate tables against programs of their own: pandas for the CSV import, struct for the record.

Usage:
  reference.py table CSV DUMP      the table that the library imported from CSV (DUMP, JSON) is the one pandas reads
  reference.py record RECORD DUMP  the record decodes to the table in DUMP
  reference.py write RECORD        writes a 12-row record of a float, an int and a text column
  reference.py stored DATABASE CSV the table that a project's database holds, read with plyvel from a copy, is the
                                   one pandas reads from CSV, and its row count is stored beside it
A failed check ends with an exception.
"""

import csv
import json
import os
import re
import shutil
import struct
import sys
import tempfile

import numpy as np
import pandas as pd

DECIMAL = re.compile(r"^[-+]?[0-9]*\.?[0-9]+$")
MISSING_FLOAT = np.float32(-3.4028235e38)
FLOAT, INT, STRING = 0, 1, 2


def expected_table(path):
    """The header names, and the columns as (type, [values in stored order], min, max, categories)."""
    lines = [line for line in open(path, newline="").read().split("\n") if line.strip()]
    widths = [len(line.split(",")) for line in lines]
    frame = pd.read_csv(path, header=None, names=range(max(widths)), dtype=str, keep_default_na=False,
                        quoting=csv.QUOTE_NONE, skip_blank_lines=True, engine="python")
    frame = frame.fillna("").apply(lambda column: column.str.strip())
    header = list(frame.iloc[0])[:widths[0]]
    width = widths[1]
    accepted = [w <= width for w in widths[1:]]
    rows = frame.iloc[1:][accepted]
    # The record keeps the rows in the byte order of their keys, and reading numbers them anew in that order.
    keys = [str(row) for row, taken in enumerate(accepted) if taken]
    stored = sorted(range(len(keys)), key=lambda i: keys[i].encode())
    rows = rows.iloc[stored]
    columns = []
    for i in range(width):
        texts = list(rows[i])
        if DECIMAL.match(frame.iloc[1][i]):
            values = [np.float32(float(t)) if DECIMAL.match(t) else MISSING_FLOAT for t in texts]
            valid = [v for v, t in zip(values, texts) if DECIMAL.match(t)]
            columns.append((FLOAT, values, min(valid), max(valid), {}))
        else:
            counts = pd.Series(texts).value_counts()
            categories = {text: int(count) - 1 for text, count in counts.items()}
            columns.append((STRING, texts, 0, len(categories) - 1, categories))
    return header, columns


def check_table(csv_path, dump_path):
    dump = json.load(open(dump_path))
    header, columns = expected_table(csv_path)
    assert len(dump["columns"]) == len(columns), (len(dump["columns"]), len(columns))
    for i, (column, (kind, values, low, high, categories)) in enumerate(zip(dump["columns"], columns)):
        assert column["name"] == (header[i] if i < len(header) else ""), (column["name"], i)
        assert column["type"] == kind, (i, column["type"], kind)
        got = [value for key, value in sorted(column["values"], key=lambda pair: int(pair[0]))]
        assert len(got) == len(values), (i, len(got), len(values))
        if kind == FLOAT:
            assert all(np.float32(a) == b for a, b in zip(got, values)), i
        else:
            assert got == values, i
        assert np.float32(column["min"]) == np.float32(low) and np.float32(column["max"]) == np.float32(high), i
        assert column.get("categories", {}) == categories, i


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, form):
        size = struct.calcsize(form)
        assert self.at + size <= len(self.data), "record ends early"
        values = struct.unpack_from(form, self.data, self.at)
        self.at += size
        return values[0]

    def text(self):
        length = self.take("<i")
        assert 0 <= length <= len(self.data) - self.at
        self.at += length
        return self.data[self.at - length:self.at].decode()


def decode(data):
    """The table as (name, [(column name, type, values, max, min, categories)])."""
    r = Reader(data)
    count, name = r.take("<i"), r.text()
    types = [r.take("<i") for _ in range(r.take("<i"))]
    assert len(types) == count
    columns = []
    for kind in types:
        column_name = r.text()
        read = {FLOAT: lambda: r.take("<f"), INT: lambda: r.take("<i")}.get(kind, r.text)
        values = [read() for _ in range(r.take("<i"))]
        high, low = r.take("<f"), r.take("<f")
        categories = {}
        for _ in range(r.take("<i")):
            text = r.text()
            categories[text] = r.take("<i")
        columns.append((column_name, kind, values, high, low, categories))
    assert r.at == len(data), "bytes after the last column"
    return name, columns


def check_record(record_path, dump_path):
    dump = json.load(open(dump_path))
    name, columns = decode(open(record_path, "rb").read())
    assert name == dump["name"]
    for (column_name, kind, values, high, low, categories), column in zip(columns, dump["columns"]):
        assert column_name == column["name"] and kind == column["type"]
        # The record holds the values in the byte order of their keys, which the dump keeps.
        expected = [value for key, value in sorted(column["values"], key=lambda pair: pair[0].encode())]
        if kind == STRING:
            assert values == expected
        else:
            assert all(np.float32(a) == np.float32(b) for a, b in zip(values, expected))
        assert np.float32(high) == np.float32(column["max"]) and np.float32(low) == np.float32(column["min"])
        assert categories == column.get("categories", {})


def write_record(record_path):
    def text(value):
        encoded = value.encode()
        return struct.pack("<i", len(encoded)) + encoded

    rows = range(12)
    texts = [f"t{row % 3}" for row in rows]
    data = struct.pack("<i", 3) + text("cells") + struct.pack("<4i", 3, FLOAT, INT, STRING)
    data += text("size") + struct.pack("<i", 12) + struct.pack("<12f", *[row * 0.5 for row in rows])
    data += struct.pack("<ffi", 5.5, 0, 0)
    data += text("count") + struct.pack("<i", 12) + struct.pack("<12i", *[row * 3 - 7 for row in rows])
    data += struct.pack("<ffi", 26, -7, 0)
    data += text("kind") + struct.pack("<i", 12) + b"".join(text(t) for t in texts) + struct.pack("<ff", 2, 0)
    data += struct.pack("<i", 3) + b"".join(text(t) + struct.pack("<i", 3) for t in sorted(set(texts)))
    open(record_path, "wb").write(data)
    assert decode(data)[0] == "cells"


def check_stored(database, csv_path):
    import plyvel

    with tempfile.TemporaryDirectory() as folder:
        db = plyvel.DB(shutil.copytree(database, os.path.join(folder, "copy")))
        name = Reader(db.get(b"default::mvdName")).text()
        stored_name, columns = decode(db.get(b"default::multivariateData::" + name.encode()))
        (rows,) = struct.unpack("<i", db.get(b"default::mvdCount"))
        db.close()
    header, expected = expected_table(csv_path)
    assert stored_name == name and len(columns) == len(expected), (stored_name, name, len(columns))
    for i, ((column_name, kind, values, high, low, categories), wanted) in enumerate(zip(columns, expected)):
        wanted_kind, wanted_values, wanted_low, wanted_high, wanted_categories = wanted
        assert column_name == (header[i] if i < len(header) else ""), (column_name, i)
        assert kind == wanted_kind and len(values) == len(wanted_values) == rows, (i, kind, len(values), rows)
        if kind == STRING:
            assert values == wanted_values, i
        else:
            assert all(np.float32(a) == b for a, b in zip(values, wanted_values)), i
        assert np.float32(low) == np.float32(wanted_low) and np.float32(high) == np.float32(wanted_high), i
        assert categories == wanted_categories, i


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"table": check_table, "record": check_record, "write": write_record, "stored": check_stored}[command](*arguments)
