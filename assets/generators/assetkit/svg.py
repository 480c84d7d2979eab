"""Rasterises SVG."""
import io
import subprocess

import numpy as np
from PIL import Image

BLEED_PIXELS = 2


def render(text, folder=None):
    """RGBA bytes, at the document's own width and height."""
    png = subprocess.run(["rsvg-convert"], input=text.encode(), cwd=folder, stdout=subprocess.PIPE, check=True).stdout
    return _bleed(np.array(Image.open(io.BytesIO(png)).convert("RGBA")))


def _bleed(pixels):
    """Gives transparent pixels the colour of what is near, since filtering mixes it in at every edge."""
    known = pixels[..., 3] > 0
    if known.all() or not known.any():
        return pixels
    pixels[~known, :3] = np.rint(np.average(pixels[known, :3], axis=0, weights=pixels[known, 3]))
    for shift, axis in [(1, 0), (-1, 0), (1, 1), (-1, 1)] * BLEED_PIXELS:
        reached = np.roll(known, shift, axis) & ~known
        pixels[reached, :3] = np.roll(pixels, shift, axis)[reached, :3]
        known |= reached
    return pixels
