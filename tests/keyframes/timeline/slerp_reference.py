"""Checks sampled camera poses against SciPy's Slerp between hold windows.

Usage: slerp_reference.py FILE   The file has a line "start hold px py pz qx qy qz qw" per key frame, a line "-", and a
line "time px py pz qx qy qz qw" per sample. Exits with 1 and the first mismatch.
"""

import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

TOLERANCE = 1e-5


def expected(keys, time):
    """The pose at `time`: a key frame's own within its hold, the blend with f = (t - e) / (n - e) between."""
    for (start, hold, position, rotation), following in zip(keys, keys[1:] + [None]):
        end = start + hold
        if time < start:
            break
        if time <= end or following is None:
            return position, rotation
        next_start, _, next_position, next_rotation = following
        if time < next_start:
            f = (time - end) / (next_start - end)
            slerp = Slerp([0, 1], Rotation.from_quat([rotation.as_quat(), next_rotation.as_quat()]))
            return (1 - f) * position + f * next_position, slerp([f])[0]
    return keys[0][2], keys[0][3]


def main(path):
    keys, samples, reading_keys = [], [], True
    for line in open(path):
        if line.strip() == "-":
            reading_keys = False
            continue
        values = [float(v) for v in line.split()]
        if reading_keys:
            keys.append((int(values[0]), int(values[1]), np.array(values[2:5]), Rotation.from_quat(values[5:9])))
        else:
            samples.append((int(values[0]), np.array(values[1:4]), Rotation.from_quat(values[4:8])))
    for time, position, rotation in samples:
        want_position, want_rotation = expected(keys, time)
        distance = np.abs(position - want_position).max()
        angle = (rotation * want_rotation.inv()).magnitude()
        if distance > TOLERANCE or angle > TOLERANCE:
            sys.exit(f"at {time} ms: position off by {distance}, rotation by {angle} rad")
    print(f"{len(samples)} samples match")


if __name__ == "__main__":
    main(sys.argv[1])
