"""Writes the scene tests' models and textures into the working directory, with the archive's own tools."""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "assets" / "generators"))
from assetkit import bdae, pvr
from assetkit.bdae import Node
from assetkit.shapes import cylinder, quad, rounded_box, sphere, torus, translation

red, green, blue, white = (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1)
pvr.write("Textures/quarters.pvr", np.array([[red, green], [blue, white]], float).repeat(16, 0).repeat(16, 1))
pvr.write("Textures/grey.pvr", np.full((4, 4, 3), 128, np.uint8))

panel = quad(1, 1).rotated("x", 90)
bdae.write("panels.bdae", [Node("Unlit", panel, bdae.unlit("quarters.png")),
                           Node("Lightmapped", panel, bdae.lightmapped("quarters.png", "grey.png")),
                           Node("Plain", panel)])
bdae.write("small.bdae", [Node("Panel", panel)])
bdae.write("gallery.bdae", [
    Node("Table", rounded_box((3, 1, 0.1), 0.04).colored("#70757f"), matrix=translation(0, 0, -0.3), children=[
        Node("Ball", sphere(0.25, 256).colored("#e89c38"), matrix=translation(-1, 0, 0.3)),
        Node("Can", cylinder(0.2, 0.5, bevel=0.03), bdae.textured("quarters.png"), translation(0, 0, 0.3)),
        Node("Ring", torus(0.2, 0.06).rotated("x", 70), matrix=translation(1, 0, 0.3))])])
