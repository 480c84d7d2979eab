#!/usr/bin/python3
"""The peer of the drawing benchmark: NumPy's vectorised pass of the eraser over the same nodes.

usage: peer.py NODES   seconds that the pass takes, best of three, over strokes of 100 random float32 nodes in a cube
                       of side 100, with the tip at its centre and a reach of 0.5
"""
import sys
import time

import numpy as np

count = int(sys.argv[1])
nodes = np.random.default_rng(1).uniform(-50, 50, (count, 3)).astype(np.float32)
starts = np.arange(0, count, 100)
tip = np.zeros(3, np.float32)
best = float("inf")
for _ in range(3):
    begin = time.perf_counter()
    near = ((nodes - tip) ** 2).sum(axis=1) < 0.25
    touched = np.logical_or.reduceat(near, starts)
    best = min(best, time.perf_counter() - begin)
assert touched.shape == starts.shape
print(best)
