"""Whether a PNG file holds exactly the pixels of a picture kept as the application keeps it: 8-bit RGB, bottom row
first, rows padded to four bytes.
Usage: samepixels.py PNG RAW WIDTH HEIGHT"""

import sys

from PIL import Image

png, raw, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with Image.open(png) as picture:
    picture.load()
    if picture.size != (width, height) or picture.mode != "RGB":
        sys.exit(f"{png} is {picture.mode} {picture.size}, not RGB ({width}, {height})")
    rows = picture.transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes()

stride = (3 * width + 3) // 4 * 4
with open(raw, "rb") as file:
    kept = file.read()
expected = b"".join(kept[row * stride : row * stride + 3 * width] for row in range(height))
if rows != expected:
    different = sum(a != b for a, b in zip(rows, expected))
    sys.exit(f"{different} of {len(expected)} bytes differ")
