"""Point-pair fits held against SciPy's orthogonal Procrustes solution with the ratio of spreads as the scale."""
import os
import subprocess
import unittest
from pathlib import Path

import numpy as np
from scipy.linalg import orthogonal_procrustes
from scipy.spatial.transform import Rotation

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "registration-probe"


def fit(first, second):
    text = "\n".join(" ".join("%.9g" % x for x in (*a, *b)) for a, b in zip(first, second))
    output = subprocess.run([PROBE], input=text, check=True, capture_output=True, text=True).stdout
    return None if output.strip() == "refused" else np.array(output.split(), float).reshape(4, 4)


def expected(first, second):
    s, t = first - first.mean(0), second - second.mean(0)
    scale = np.sqrt((t ** 2).sum(1).mean()) / np.sqrt((s ** 2).sum(1).mean())
    # orthogonal_procrustes gives R minimising |s R - t|, that is, row vectors.
    rotation, _ = orthogonal_procrustes(s * scale, t)
    matrix = np.eye(4)
    matrix[:3, :3] = rotation.T * scale
    matrix[:3, 3] = second.mean(0) - rotation.T @ first.mean(0) * scale
    return matrix


class Fit(unittest.TestCase):
    def test_random_sets_agree_with_procrustes(self):
        rng = np.random.default_rng(11)
        for count in 4, 5, 10, 37, 99:
            for noise in 0, 0.05:
                with self.subTest(pairs=count, noise=noise):
                    first = rng.uniform(-3, 3, (count, 3))
                    rotation = Rotation.random(random_state=rng).as_matrix()
                    second = first @ rotation.T * rng.uniform(0.2, 5) + rng.uniform(-10, 10, 3)
                    second += rng.normal(scale=noise, size=second.shape)
                    ours, theirs = fit(first, second), expected(first, second)
                    np.testing.assert_allclose(ours, theirs, rtol=1e-4, atol=1e-4 * np.abs(theirs).max())

    def test_planar_sets_turn_mirror_images_reflect_and_coincident_sets_are_refused(self):
        rng = np.random.default_rng(4)
        face = np.column_stack([rng.uniform(-1, 1, (8, 2)), np.full(8, 2.0)])
        rotation = Rotation.random(random_state=rng).as_matrix()
        self.assertGreater(np.linalg.det(fit(face, face @ rotation.T + 1)[:3, :3]), 0)
        solid = rng.uniform(-1, 1, (8, 3))
        self.assertLess(np.linalg.det(fit(solid, solid * [-1, 1, 1])[:3, :3]), 0)
        self.assertIsNone(fit(np.ones((6, 3)), solid[:6]))
        self.assertIsNone(fit(solid[:6], np.ones((6, 3))))


unittest.main()
