"""The centres of the objects of a mask as scikit-image finds them: the peaks of the Euclidean distance transform.

Usage: peaks.py MASK Z Y X VX VY VZ MIN_DISTANCE
MASK holds one byte per voxel, x fastest, non-zero inside the objects; VX, VY and VZ are the voxel's size. Prints one
line per peak: its voxel's centre, x y z, in voxels from the first corner."""
import sys

import numpy as np
from scipy.ndimage import distance_transform_edt
from skimage.feature import peak_local_max

shape = tuple(int(n) for n in sys.argv[2:5])
voxel = [float(v) for v in sys.argv[5:8]]
mask = np.fromfile(sys.argv[1], np.uint8).reshape(shape) > 0
depth = distance_transform_edt(mask, sampling=voxel[::-1])
for z, y, x in peak_local_max(depth, min_distance=int(sys.argv[8]), threshold_abs=0.1, exclude_border=False):
    print(x + 0.5, y + 0.5, z + 0.5)
