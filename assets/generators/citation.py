"""The plate behind a project's citation, of which only a narrow border shows."""
import numpy as np

from assetkit import pvr

pvr.write("Textures/citationBackground.pvr", np.full((4, 4, 3), (76, 157, 189), np.uint8), mipmaps=False)
