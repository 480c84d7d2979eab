"""Volumes for the registration's tests, and checks of what it wrote.

Usage:
  fixtures.py brain FOLDER          ch2bet reduced threefold in FOLDER/fixed, and a copy turned 6 degrees and shifted in
                                    FOLDER/moving, each as 2-D TIFF slices; prints their correlation
  fixtures.py volume FOLDER DTYPE   a small volume of that NumPy type, as slices; int16 holds -32768 and 32767
  fixtures.py check FIXED MOVING    both read as uint16 spanning 0 to 65535; prints their correlation
A failed check ends with an exception.
"""

import sys
from pathlib import Path

import nibabel
import numpy as np
import tifffile
from scipy import ndimage

BRAIN = "/usr/share/mricron/templates/ch2bet.nii.gz"


def write_slices(volume, folder):
    """Slices along the last axis, which becomes the series' z."""
    folder.mkdir(parents=True, exist_ok=True)
    for z in range(volume.shape[2]):
        tifffile.imwrite(folder / f"slice{z:03}.tif", np.ascontiguousarray(volume[:, :, z].T))


def correlation(a, b):
    return float(np.corrcoef(a.ravel().astype(float), b.ravel().astype(float))[0, 1])


def brain(folder):
    volume = nibabel.load(BRAIN).get_fdata()[::3, ::3, ::3]
    volume = (volume / volume.max() * 65535).astype(np.uint16)
    moved = ndimage.shift(ndimage.rotate(volume.astype(float), 6, axes=(0, 1), reshape=False, order=1), (2, -1.5, 1),
                          order=1)
    moved = np.clip(moved, 0, 65535).astype(np.uint16)
    write_slices(volume, folder / "fixed")
    write_slices(moved, folder / "moving")
    print(correlation(volume, moved))


def small_volume(folder, dtype):
    grid = np.indices((24, 20, 12)).sum(axis=0).astype(float)
    info = np.iinfo(dtype)
    volume = info.min + (grid / grid.max()) * (float(info.max) - info.min)
    write_slices(np.round(volume).astype(dtype), folder)


def check(fixed_path, moving_path):
    images = [nibabel.load(path) for path in (fixed_path, moving_path)]
    for image in images:
        assert image.get_data_dtype() == np.uint16, image.get_data_dtype()
        data = np.asarray(image.dataobj)
        assert data.min() == 0 and data.max() == 65535, (data.min(), data.max())
    print(correlation(*(np.asarray(image.dataobj) for image in images)))


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "brain":
        brain(Path(arguments[0]))
    elif command == "volume":
        small_volume(Path(arguments[0]), np.dtype(arguments[1]))
    else:
        check(*arguments)
