"""The assisted-tracing analysis transcribed in NumPy, to check the library's against.

Usage: reference.py FOLDER   Reads FOLDER/patch.raw (512 x 512 bytes, row 0 first) and writes FOLDER/reference.json
with the centre, the median of each ring and the radius in pixels (null when no ring qualifies).
       reference.py time SEED   Prints the seconds that one analysis of a random patch takes, the best of five.
"""

import json
import sys
from pathlib import Path

import numpy as np

SIZE = 512


def analyse(patch):
    v = patch.astype(np.float64)
    w = v ** 4
    total = w.sum()
    if total == 0:
        return SIZE // 2, SIZE // 2, [0] * SIZE, 5.0
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    cx, cy = int((w * x).sum() / total), int((w * y).sum() / total)

    squares = ((x - cx) ** 2 + (y - cy) ** 2).astype(np.float32)
    rings = np.sqrt(squares).astype(np.int64)
    medians = [0] * SIZE
    weights = np.zeros(SIZE)
    for j in range(1, SIZE):
        values = patch[rings == j]
        n = len(values)
        if n // j < 2:
            continue
        below = np.cumsum(np.bincount(values, minlength=256)[1:])  # below[i - 1]: levels 1 to i
        levels = [i for i in range(2, 255) if below[i - 1] > n // 2]
        medians[j] = levels[0] if levels else 0
        weights[j] = float(medians[j]) ** 4
    scale = (np.arange(SIZE) * weights).sum()
    if scale == 0:
        return cx, cy, medians, None
    j = np.arange(1, SIZE)
    mean_square = np.sum(j.astype(np.float32) ** 3 * (weights[1:] / scale).astype(np.float32), dtype=np.float64)
    return cx, cy, medians, float(np.sqrt(2 * mean_square))


if sys.argv[1] == "time":
    import timeit

    patch = np.random.default_rng(int(sys.argv[2])).integers(0, 256, (SIZE, SIZE), dtype=np.uint8)
    print(min(timeit.repeat(lambda: analyse(patch), number=1, repeat=5)))
else:
    folder = Path(sys.argv[1])
    patch = np.frombuffer((folder / "patch.raw").read_bytes(), dtype=np.uint8).reshape(SIZE, SIZE)
    cx, cy, medians, radius = analyse(patch)
    (folder / "reference.json").write_text(json.dumps({"cx": cx, "cy": cy, "medians": medians, "radius": radius}))
