#!/usr/bin/python3
"""The brain of an MRI template as a mask of 256 voxels a side, and scikit-image's marching cubes over it.

usage: brainmask.py write OUT      the mask's size in three 32-bit integers, then its voxels, 255 inside
       brainmask.py time MASK      seconds that marching_cubes takes over the mask, best of three
"""
import struct
import sys
import time

import numpy as np

SIZE = 256
TEMPLATE = "/usr/share/mricron/templates/ch2better.nii.gz"


def write(path):
    import nibabel
    scan = np.asarray(nibabel.load(TEMPLATE).dataobj, dtype=np.float32).T
    axes = (np.arange(SIZE) * have // SIZE for have in scan.shape)
    brain = scan[np.ix_(*axes)] > 0.5 * scan.mean() + 0.5 * np.percentile(scan, 99)
    with open(path, "wb") as file:
        file.write(struct.pack("<3i", SIZE, SIZE, SIZE) + (brain.astype(np.uint8) * 255).tobytes())


def best_time(path):
    from skimage import measure
    with open(path, "rb") as file:
        x, y, z = struct.unpack("<3i", file.read(12))
        mask = np.frombuffer(file.read(), np.uint8).reshape(z, y, x).astype(np.float32)
    times = []
    for _ in range(3):
        start = time.perf_counter()
        measure.marching_cubes(mask, 127.5, method="lorensen")
        times.append(time.perf_counter() - start)
    print(min(times))


{"write": write, "time": best_time}[sys.argv[1]](sys.argv[2])
