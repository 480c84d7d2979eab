"""Checks outlines of planes on a box against a brute force over the box's twelve edges.

The input has the box's min and max corners on its first line, then per plane a line "plane a b c d" followed by one
line "point x y z" per outline point. Every plane's outline must be the set of edge crossings (within 1e-5), without
repeats, in convex order about the plane's normal."""
import sys
from itertools import product

import numpy as np

TOLERANCE = 1e-5


def crossings(plane, low, high):
    normal, offset = plane[:3], plane[3]
    corners = [np.array(c) for c in product(*zip(low, high))]
    found = []
    for a in corners:
        for b in corners:
            if np.count_nonzero(a != b) != 1 or tuple(a) > tuple(b):
                continue
            ha, hb = normal @ a + offset, normal @ b + offset
            if ha == hb:
                continue
            t = ha / (ha - hb)
            if 0 <= t <= 1:
                point = a + t * (b - a)
                if all(np.linalg.norm(point - p) > TOLERANCE for p in found):
                    found.append(point)
    return found


def check(plane, points, low, high):
    expected = crossings(plane, low, high)
    if len(points) != len(expected):
        return f"{len(points)} points, expected {len(expected)}"
    for p in points:
        if min((np.linalg.norm(p - e) for e in expected), default=np.inf) > TOLERANCE:
            return f"point {p} is not a crossing"
    for e in expected:
        if min((np.linalg.norm(p - e) for p in points), default=np.inf) > TOLERANCE:
            return f"crossing {e} is missing"
    normal = plane[:3]
    for i in range(len(points)):
        a, b, c = points[i], points[(i + 1) % len(points)], points[(i + 2) % len(points)]
        if len(points) >= 3 and np.cross(b - a, c - b) @ normal > TOLERANCE:
            return f"not in convex order at point {i}"
    return None


def main(path):
    lines = open(path).read().split("\n")
    box = np.array(lines[0].split(), dtype=float)
    low, high = box[:3], box[3:]
    planes = []
    for line in lines[1:]:
        words = line.split()
        if not words:
            continue
        if words[0] == "plane":
            planes.append((np.array(words[1:], dtype=float), []))
        else:
            planes[-1][1].append(np.array(words[1:], dtype=float))
    failures = [(plane, error) for plane, points in planes if (error := check(plane, points, low, high))]
    for plane, error in failures[:10]:
        print(f"plane {plane}: {error}")
    print(f"{len(planes)} planes, {len(failures)} wrong")
    return 1 if failures or not planes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
