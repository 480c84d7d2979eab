"""The dark plate behind a project's citation. Its values are linear."""
import numpy as np

from assetkit import pvr

pvr.write("Textures/citationBackground.pvr", np.full((4, 4, 3), (3, 6, 9), np.uint8), mipmaps=False)
