"""Slides for the preview tests, with what Pillow decodes of each.

Usage: slides.py FOLDER   Writes slideN.png and, beside each, slideN.expected: the rows top first, 8 bits a component.
"""

import struct
import sys
import zlib
from pathlib import Path

import numpy as np
from PIL import Image

SIZES = [(64, 36), (40, 40), (17, 31), (90, 20), (33, 33), (50, 28), (8, 80)]


def png16(path, pixels):
    """Pillow writes no 16-bit colour PNGs."""
    height, width, _ = pixels.shape
    rows = b"".join(b"\0" + row.astype(">u2").tobytes() for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                     chunk(b"IEND", b""))


def main(folder):
    folder = Path(folder)
    random = np.random.default_rng(7)
    for i, (width, height) in enumerate(SIZES):
        path = folder / f"slide{i}.png"
        if i == len(SIZES) - 1:
            pixels = random.integers(0, 65536, (height, width, 3), dtype=np.uint16)
            png16(path, pixels)
            expected = (pixels >> 8).astype(np.uint8)
            # Pillow reads 16-bit colour by its top bytes as well.
            assert np.array_equal(np.asarray(Image.open(path)), expected)
        else:
            Image.fromarray(random.integers(0, 256, (height, width, 4), dtype=np.uint8), "RGBA").save(path)
            expected = np.asarray(Image.open(path).convert("RGBA"))
        (folder / f"slide{i}.expected").write_bytes(expected.tobytes())


if __name__ == "__main__":
    main(*sys.argv[1:])
