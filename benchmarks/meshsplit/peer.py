#!/usr/bin/python3
"""The peer of the split benchmark: NumPy's vectorised cut of the same strip of straddling triangles.

usage: peer.py TRIANGLES   seconds that the cut takes, best of three: a strip along y whose every triangle has corners
                           at x = -1 and x = 1, cut by the plane x = 0.1; each triangle becomes one on the side of its
                           lone corner and two on the other, and neighbours share the vertex of their cut edge
"""
import sys
import time

import numpy as np

count = int(sys.argv[1])
rows = count // 2 + 1
positions = np.zeros((2 * rows, 3), np.float32)
positions[0::2, 0], positions[1::2, 0] = -1, 1
positions[:, 1] = np.repeat(np.arange(rows, dtype=np.float32), 2)
left, right = np.arange(0, 2 * rows - 2, 2), np.arange(1, 2 * rows - 2, 2)
triangles = np.concatenate([np.stack([left, right, left + 2], 1), np.stack([right, right + 2, left + 2], 1)])
normal, offset = np.array([1, 0, 0], np.float32), np.float32(0.1)

best = float("inf")
for _ in range(3):
    begin = time.perf_counter()
    distance = positions @ normal - offset
    positive = distance[triangles] > 0
    lone_is_positive = positive.sum(1) == 1
    lone = np.argmax(positive == lone_is_positive[:, None], axis=1)
    turn = (lone[:, None] + np.arange(1, 4)) % 3
    ordered = np.take_along_axis(triangles, turn, 1)
    a, b, c = ordered[:, 0], ordered[:, 1], ordered[:, 2]
    # A cut edge is shared by two triangles, which share its cut vertex, as our split does.
    edges = np.concatenate([np.stack([a, c], 1), np.stack([b, c], 1)])
    edges.sort(axis=1)
    keys = edges[:, 0].astype(np.int64) * len(positions) + edges[:, 1]
    unique, slot = np.unique(keys, return_inverse=True)
    start, end = unique // len(positions), unique % len(positions)
    t = (distance[end] / (distance[end] - distance[start]))[:, None]
    cut = positions[end] + t * (positions[start] - positions[end])
    first, second = np.split(len(positions) + slot, 2)
    vertices = np.concatenate([positions, cut])
    lone_side = np.stack([first, second, c], 1)
    pair_side = np.concatenate([np.stack([a, b, second], 1), np.stack([a, second, first], 1)])
    best = min(best, time.perf_counter() - begin)
assert len(lone_side) == count and len(pair_side) == 2 * count and len(vertices) == len(positions) + count + 1
print(best)
