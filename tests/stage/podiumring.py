"""Checks the podium's buttons against the ring formula, worked with NumPy.

Usage: podiumring.py FILE   FILE is JSON: "position" of the podium, "facing" (horizontal, unit), and "buttons" as
[degrees, radius, x, y, z] each. A button lies on the ring: the podium's position, 0.6 back towards the presenter, plus
the radius along its right turned by the degrees about its up. Prints what is more than a millimetre off, exits 1.
"""
import json
import sys

import numpy as np


def rotated(vector, axis, degrees):
    """Rodrigues' rotation of vector about the unit axis."""
    angle = np.radians(degrees)
    return (vector * np.cos(angle) + np.cross(axis, vector) * np.sin(angle) +
            axis * np.dot(axis, vector) * (1 - np.cos(angle)))


def main(file):
    given = json.loads(open(file).read())
    position, facing = np.array(given["position"]), np.array(given["facing"])
    right = np.array([facing[1], -facing[0], 0.0])
    up = np.cross(right, facing)
    off = []
    for degrees, radius, *point in given["buttons"]:
        expected = position - 0.6 * facing + radius * rotated(right, up, degrees)
        if np.linalg.norm(np.array(point) - expected) > 1e-3:
            off.append((degrees, radius, point, expected.tolist()))
    if off:
        print("\n".join(map(str, off)))
        sys.exit(1)


if __name__ == "__main__":
    main(*sys.argv[1:])
