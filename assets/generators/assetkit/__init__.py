"""What the asset generators share: textures (pvr, svg, icons), geometry (shapes) and model files (bdae)."""
from pathlib import Path

import numpy as np

ASSETS = Path(__file__).resolve().parents[2]
GAMMA = 2.2


def write(path, data):
    """Writes text or bytes under a path of the archive."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data.encode() if isinstance(data, str) else data)


def copy(source, path):
    """Packs a file from elsewhere, such as a font of the system."""
    write(path, Path(source).read_bytes())


def linear(color):
    """The linear RGB of "#rrggbb", or of three sRGB values from 0 to 1."""
    if isinstance(color, str):
        color = [byte / 255 for byte in bytes.fromhex(color.lstrip("#"))]
    return np.asarray(color, float) ** GAMMA
