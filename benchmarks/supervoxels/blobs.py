#!/usr/bin/python3
"""Bright blobs in a cube of 16-bit voxels of 0.5 x 1 x 2, thresholded as the region tool thresholds, and
scikit-image's slic over them with the arguments that the benchmark gives its own.

usage: blobs.py write SIDE OUT     the side (int32), the data (uint16) and the mask (uint8), x fastest
       blobs.py time SIDE          seconds that slic takes, best of two
"""
import struct
import sys
import time

import numpy as np

SPACING = (2.0, 1.0, 0.5)  # z, y, x
COMPACTNESS = 0.1
SEGMENTS = 1000


def blobs(side):
    random = np.random.default_rng(11)
    axis = np.arange(side, dtype=np.float32)
    z, y, x = axis[:, None, None], axis[None, :, None], axis[None, None, :]
    volume = 0.05 + 0.02 * random.random((side, side, side), dtype=np.float32)
    for _ in range(24):
        cz, cy, cx = random.random(3) * side
        radius = side * (0.04 + 0.08 * random.random())
        volume += (0.5 + 0.5 * random.random()) * np.exp(-((z - cz) ** 2 + (y - cy) ** 2 + (x - cx) ** 2) / radius ** 2)
    data = (np.minimum(volume, 1) * 65535).astype(np.uint16)
    return data, data > 0.2 * 65535


def write(side, path):
    data, mask = blobs(side)
    with open(path, "wb") as file:
        file.write(struct.pack("<i", side) + data.tobytes() + mask.astype(np.uint8).tobytes())


def best_time(side):
    from skimage.segmentation import slic
    data, mask = blobs(side)
    times = []
    for _ in range(2):
        start = time.perf_counter()
        slic(data, n_segments=SEGMENTS, compactness=COMPACTNESS, spacing=SPACING, mask=mask, channel_axis=None)
        times.append(time.perf_counter() - start)
    print(min(times))


{"write": lambda: write(int(sys.argv[2]), sys.argv[3]), "time": lambda: best_time(int(sys.argv[2]))}[sys.argv[1]]()
