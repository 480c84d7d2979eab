"""The handle below the virtual display. Its frame is the display's, turned about: y is up and -z faces the user."""

from assetkit import bdae
from assetkit.shapes import cylinder, rod, sphere

HALF_LENGTH = 0.07
RADIUS = 0.012


def ring(x):
    return cylinder(RADIUS + 0.0015, 0.005).rotated("y", 90).translated(x, 0, 0)


bar = rod((-HALF_LENGTH, 0, 0), (HALF_LENGTH, 0, 0), RADIUS)
for end in (-HALF_LENGTH, HALF_LENGTH):
    bar += sphere(RADIUS, 16).translated(end, 0, 0)

bdae.write("models/VirtualDisplayHandle/handle.bdae", [
    bdae.Node("handle", bar.colored("#6e7787")),
    bdae.Node("glow", (ring(-0.055) + ring(0.055)).colored("#28a4d4"))])
