"""The drone's studio camera: a body about 0.12 long whose lens points along +z, the drone's view direction."""

from assetkit import bdae
from assetkit.shapes import cylinder, rounded_box

BODY = (0.05, 0.045, 0.085)
LENS_LENGTH = 0.035

body = rounded_box(BODY, 0.006).translated(0, 0, -0.0175)
body += rounded_box((0.02, 0.012, 0.03), 0.003).translated(0, BODY[1] / 2 + 0.006, -0.03)
lens = cylinder(0.016, LENS_LENGTH, 32, bevel=0.002).translated(0, 0, 0.025 + LENS_LENGTH / 2)
glass = cylinder(0.012, 0.002, 32).translated(0, 0, 0.025 + LENS_LENGTH + 0.001)

bdae.write("models/DroneCamera/CameraModel.bdae", [
    bdae.Node("body", body.colored("#3a3f47")),
    bdae.Node("lens", lens.colored("#15171a")),
    bdae.Node("glass", glass.colored("#28a4d4"))])
