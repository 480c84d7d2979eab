"""The textures that the view tools draw in the room.

"CutplaneBlades.pvr" is the blade beside the cut plane tool's hand: its texture coordinates (0, 0), (1, 0) and (0, 1)
are the blade's outer far corner, its inner far corner and its outer near corner, so that the corner (1, 1) lies at the
tip of the controller, where the blade is held. "cameraFlash.pvr" is the camera's flash.
"""
import numpy as np

from assetkit import pvr

SIZE = 128


def cut_plane_blade():
    v, u = (np.mgrid[0:SIZE, 0:SIZE] + 0.5) / SIZE
    # Distance from the corner at the tip, and from the blade's edges.
    from_tip = np.hypot(1 - u, 1 - v)
    edge = np.minimum.reduce([u, v, 1 - u, 1 - v])
    rim = np.clip(1 - edge / 0.04, 0, 1)
    fill = 0.22 + 0.28 * np.clip(1 - from_tip / 1.2, 0, 1)
    alpha = np.maximum(fill, 0.9 * rim)
    color = np.empty((SIZE, SIZE, 4))
    color[..., 0] = 0.16 + 0.6 * rim
    color[..., 1] = 0.64 + 0.3 * rim
    color[..., 2] = 0.83 + 0.17 * rim
    color[..., 3] = alpha
    return color


def camera_flash():
    """A white burst that fades to clear at its rim."""
    v, u = (np.mgrid[0:SIZE, 0:SIZE] + 0.5) / SIZE * 2 - 1
    glow = np.clip(1 - np.hypot(u, v), 0, 1) ** 0.6
    color = np.ones((SIZE, SIZE, 4))
    color[..., 3] = glow
    return color


pvr.write("Textures/CutplaneBlades.pvr", cut_plane_blade())
pvr.write("Textures/cameraFlash.pvr", camera_flash())
