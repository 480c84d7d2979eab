#!/usr/bin/python3
"""The peers of the multivariate benchmarks, timed on the files that the benchmark wrote.

usage: peers.py read_csv PATH              seconds that pandas.read_csv takes, best of three
       peers.py query_ball_point PATH R    seconds that cKDTree's build and query_ball_point at R take, best of two,
                                           over float32 x, y, z triples
       peers.py peak_local_max PATH Z Y X D  seconds that scikit-image's peak_local_max takes on a uint8 field of
                                           Z × Y × X voxels (x fastest) with min_distance D and threshold 127
"""
import sys
import time

import numpy as np


def best(run, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def read_csv(path):
    import pandas
    return best(lambda: pandas.read_csv(path), 3)


def query_ball_point(path, radius):
    from scipy.spatial import cKDTree
    points = np.fromfile(path, np.float32).reshape(-1, 3)
    return best(lambda: cKDTree(points).query_ball_point(points, radius), 2)


def peak_local_max(path, shape, distance):
    from skimage.feature import peak_local_max as find_peaks
    field = np.fromfile(path, np.uint8).reshape(shape)
    return best(lambda: find_peaks(field, min_distance=distance, threshold_abs=127), 1)


print({"read_csv": lambda: read_csv(sys.argv[2]),
       "peak_local_max": lambda: peak_local_max(sys.argv[2], tuple(map(int, sys.argv[3:6])), int(sys.argv[6])),
       "query_ball_point": lambda: query_ball_point(sys.argv[2], float(sys.argv[3]))}[sys.argv[1]]())
