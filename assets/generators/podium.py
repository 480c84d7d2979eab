"""The podium: its curved desk, the button that every control of it is an instance of, the play button that floats by
the hand while a narration is paused, and the podium's item of the flip menu.

The desk's frame is the podium's: x to the presenter's right, y away from them, z up. Its top is a half ring centred
0.6 towards the presenter, which carries the buttons' rings of radii 0.5 to 0.7; the buttons stand 0.02 above it.
"""
import numpy as np

from assetkit import bdae
from assetkit.bdae import Node
from assetkit.shapes import cylinder, extrude, join, sphere

DESK, RIM, BUTTON, ACCENT = "#3a3f47", "#59606b", "#d5dae2", "#28a4d4"
RING_CENTRE = (0.0, -0.6)
INNER, OUTER, THICKNESS = 0.44, 0.76, 0.04


def half_ring(inner, outer, thickness, segments=36):
    """A half ring of square section over 0 to 180 degrees, its top at z = 0, made of convex pieces."""
    angles = np.radians(np.linspace(0, 180, segments + 1))
    pieces = []
    for start, end in zip(angles[:-1], angles[1:]):
        outline = [(radius * np.cos(angle) + RING_CENTRE[0], radius * np.sin(angle) + RING_CENTRE[1])
                   for radius, angle in ((inner, start), (outer, start), (outer, end), (inner, end))]
        pieces.append(extrude(outline, thickness, crease_degrees=90).translated(0, 0, -thickness / 2))
    return join(pieces)


def desk():
    top = half_ring(INNER, OUTER, THICKNESS).translated(0, 0, -0.02)
    edge = half_ring(OUTER, OUTER + 0.015, THICKNESS + 0.01).translated(0, 0, -0.015)
    return [Node("Desk", top.colored(DESK)), Node("Rim", edge.colored(RIM))]


def button():
    """Tinted per instance: the sphere in the button's colour, the two cylinders white."""
    return [
        Node("Sphere", sphere(0.016, 24).scaled(1, 1, 0.6).translated(0, 0, 0.008).colored("#ffffff")),
        Node("Cylinder", cylinder(0.024, 0.008, 32, bevel=0.002).colored(BUTTON)),
        Node("Cylinder.001", cylinder(0.028, 0.003, 32).translated(0, 0, -0.004).colored(RIM))]


def play_button():
    """A disc with a triangle on each face, upright in the hand's x-z plane."""
    disc = cylinder(0.035, 0.01, 40, bevel=0.002).rotated("x", 90)
    triangle = [(-0.012, -0.015), (0.018, 0.0), (-0.012, 0.015)]
    faces = [extrude(triangle, 0.003).rotated("x", 90).translated(0, y, 0) for y in (-0.0065, 0.0065)]
    return [Node("Disc", disc.colored(ACCENT)), Node("Triangle", join(faces).colored("#ffffff"))]


def flip_menu_item():
    """A small lectern: the desk on a stand."""
    scale = 0.045
    top = half_ring(INNER, OUTER, THICKNESS, 18).translated(0, 0.6, 0).scaled(scale)
    stand = cylinder(0.004, 0.03, 16).translated(0, 0.0, -0.017)
    return [Node("Podium", join([top.translated(0, 0, 0.0), stand]).colored(ACCENT))]


bdae.write("models/Podium/HalfSquareTorus.bdae", desk())
bdae.write("models/Podium/Button.bdae", button())
bdae.write("models/PlayPauseButton/PlayButton.bdae", play_button())
bdae.write("models/FlipMenu/Podium.bdae", flip_menu_item())
