"""Checks a supervoxel segmentation against scikit-image's slic on the same data and arguments.

Usage: reference.py CASE_FILE   A failed check ends with an exception.

The case file holds, little-endian: the size (three int32, x y z), the bytes of a component and the channel count
(int32 each), the voxel size (three float32, x y z), the compactness (float32) and the segment count (int32); then the
data, the mask (uint8) and the labels (uint16), each unpadded, x fastest.
"""

import struct
import sys

import numpy as np
from scipy import ndimage
from skimage.segmentation import slic

HEADER = struct.Struct("<3i2i3ffi")
COMPONENT = {1: np.uint8, 2: np.uint16, 4: np.uint32}


def read_case(path):
    raw = open(path, "rb").read()
    x, y, z, width, channels, vx, vy, vz, compactness, count = HEADER.unpack_from(raw)
    voxels = x * y * z
    at = HEADER.size
    data = np.frombuffer(raw, COMPONENT[width], voxels * channels, at).reshape(z, y, x, channels)
    at += voxels * channels * width
    mask = np.frombuffer(raw, np.uint8, voxels, at).reshape(z, y, x) != 0
    at += voxels
    labels = np.frombuffer(raw, np.uint16, voxels, at).reshape(z, y, x)
    return data, mask, labels, (vz, vy, vx), compactness, count


def mean_spread(data, labels):
    """The mean over labels of the standard deviation of each channel's intensity within the label."""
    ids = np.unique(labels[labels > 0])
    spreads = [ndimage.standard_deviation(data[..., c].astype(np.float64), labels, ids) for c in range(data.shape[-1])]
    return float(np.mean(spreads))


def check(path):
    data, mask, labels, spacing, compactness, count = read_case(path)
    assert not labels[~mask].any(), "a label outside the mask"
    assert labels[mask].all(), "a masked voxel without a label"
    ids = np.unique(labels[mask])
    assert ids[0] == 1 and ids[-1] == len(ids), f"labels are not 1 to n: {ids[:5]} ... {ids[-5:]}"
    assert abs(len(ids) - count) <= 0.25 * count, f"{len(ids)} labels for {count} asked"
    pieces = ndimage.find_objects(labels)
    for label, box in enumerate(pieces, 1):
        _, n = ndimage.label(labels[box] == label)
        assert n == 1, f"label {label} is in {n} pieces"

    image = data[..., 0] if data.shape[-1] == 1 else data
    theirs = slic(image, n_segments=count, compactness=compactness, spacing=spacing, mask=mask,
                  channel_axis=None if data.shape[-1] == 1 else -1, start_label=1)
    ours_spread, their_spread = mean_spread(data, labels), mean_spread(data, theirs)
    print(f"{len(ids)} labels, spread {ours_spread:.3f}; scikit-image {len(np.unique(theirs)) - 1} labels, "
          f"spread {their_spread:.3f}")
    assert ours_spread <= 1.25 * their_spread, "the supervoxels are less uniform than scikit-image's"


if __name__ == "__main__":
    check(sys.argv[1])
