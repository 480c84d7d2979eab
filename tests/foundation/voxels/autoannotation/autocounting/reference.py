"""Checks the k-d tree's radius searches against SciPy's.

Usage: reference.py FOLDER   FOLDER holds points.txt (x y z a line) and found.txt (radius, query index, then the
indices found). A failed check ends with an exception.
"""

import sys
from pathlib import Path

import numpy as np
from scipy.spatial import cKDTree

folder = Path(sys.argv[1])
points = np.loadtxt(folder / "points.txt")
tree = cKDTree(points)
for line in (folder / "found.txt").read_text().splitlines():
    radius, query, *found = line.split()
    expected = set(tree.query_ball_point(points[int(query)], float(radius)))
    assert set(map(int, found)) == expected, (radius, query, sorted(expected), sorted(map(int, found)))
    assert len(found) == len(set(found)), "an index found twice"
