"""PVR version 3 textures of 8-bit RGBA.

An image is a PIL image or an array of rows x columns x 3 or 4: bytes, or floats from 0 to 1. Its first row is v = 0,
which widgets show at the top. Alpha is not premultiplied.
"""
import struct

import numpy as np
from PIL import Image

from . import write as write_file

VERSION = 0x03525650
RGBA_8888 = b"rgba\x08\x08\x08\x08"
SRGB = 1


def write(path, image, mipmaps=True):
    levels = [_to_rgba(image)]
    while mipmaps and levels[0].shape[1] > 1 and max(levels[-1].shape[:2]) > 1:
        levels.append(_halve(levels[-1]))
    _write(path, levels, faces=1)


def write_cube(path, faces):
    """Six square faces in the order +X, -X, +Y, -Y, +Z, -Z; see `cube_directions`."""
    _write(path, [_to_rgba(face) for face in faces], faces=6)


def cube_directions(size):
    """For each face, the unit direction in which every texel lies."""
    centres = ((np.arange(size) + 0.5) * 2 / size - 1).astype(np.float32)
    s, t = np.meshgrid(centres, centres)
    one = np.ones_like(s)
    faces = [(one, -t, -s), (-one, -t, s), (s, one, t), (s, -one, -t), (s, -t, one), (-s, -t, -one)]
    return [np.stack(face, axis=-1) / np.sqrt(1 + s * s + t * t)[..., None] for face in faces]


def _write(path, images, faces):
    height, width = images[0].shape[:2]
    header = struct.pack("<2I8s9I", VERSION, 0, RGBA_8888, SRGB, 0, height, width, 1, 1, faces, len(images) // faces, 0)
    write_file(path, header + b"".join(image.tobytes() for image in images))


def _to_rgba(image):
    pixels = np.asarray(image.convert("RGBA") if isinstance(image, Image.Image) else image)
    if pixels.dtype != np.uint8:
        pixels = np.rint(np.clip(pixels, 0, 1) * 255).astype(np.uint8)
    if pixels.shape[2] == 3:
        pixels = np.dstack([pixels, np.full(pixels.shape[:2], 255, np.uint8)])
    return pixels


def _halve(pixels):
    """The next mipmap. Colours are weighted by alpha, a little even where it is 0, so that no dark fringe forms."""
    size = (max(1, pixels.shape[1] // 2), max(1, pixels.shape[0] // 2))

    def shrink(plane):
        return np.asarray(Image.fromarray(plane.astype(np.float32)).resize(size, Image.Resampling.BOX))

    weight = pixels[..., 3] + 0.01
    colors = [shrink(pixels[..., channel] * weight) / shrink(weight) for channel in range(3)]
    return np.rint(np.dstack(colors + [shrink(pixels[..., 3])])).astype(np.uint8)
