"""The sixteen built-in colour maps and the noise that staggers the ray caster's samples."""
import numpy as np

from assetkit import pvr

# Evenly spaced stops, from the lowest intensity up. A map's id is the digest of its pixels and projects store that
# id, so a map that has been released must never change.
COLOR_MAPS = [
    "000004 320a5e 781c6d bc3754 ed6925 fbb61a fcffa4",  # ember
    "440154 443983 31688e 21918c 35b779 90d743 fde725",  # lagoon
    "000000 ffffff",  # grey
    "000000 a00000 ff5000 ffd200 ffffff",  # heat
    "02021a 0b2f7a 1478c8 50c8f0 ffffff",  # ice
    "000000 005a14 14c832 b4ff78 ffffff",  # green fluorescence
    "000000 5a005a c814b4 ff8cf0 ffffff",  # magenta fluorescence
    "30123b 4669e0 2ab9ee 2ff19b a4fc3c f3c63a f36315 7a0403",  # spectrum
    "0d0887 6a00a8 b12a90 e16462 fca636 f0f921",  # dusk
    "00204d 414d6b 7c7b78 bcaf6f ffea46",  # for all kinds of colour vision
    "000000 38384e 70809f a8c7c7 ffffff",  # bone
    "1e0000 8c2319 d2785a f0c8a0 fffaf0",  # tissue
    "000000 64401f c87f4b ffc77f",  # copper
    "3b4cc0 8db0fe dddddd f4987a b40426",  # diverging
    "ffffff f0b4d2 c85aa0 5a2878 1e0f46",  # stained section
    "ff0000 ffff00 00ff00 00ffff 0000ff ff00ff",  # hues
]
MAP_LENGTH = 256
NOISE_SIZE = 64


def color_map(stops):
    """One column, with the highest intensity in its first row."""
    colors = np.array([list(bytes.fromhex(stop)) for stop in stops.split()])
    levels = np.linspace(len(colors) - 1, 0, MAP_LENGTH)
    column = np.stack([np.interp(levels, range(len(colors)), channel) for channel in colors.T], axis=-1)
    return np.rint(column).astype(np.uint8)[:, None, :]


def blue_noise(size):
    """Ranks the pixels of a tile by filling its largest void again and again, so neighbours differ all they can."""
    distance = np.minimum(np.arange(size), size - np.arange(size))
    repulsion = np.exp(-(distance[:, None] ** 2 + distance[None, :] ** 2) / (2 * 1.9 ** 2))
    energy = np.random.default_rng(0).random((size, size)) * 1e-3
    ranks = np.empty((size, size))
    for rank in range(size * size):
        void = np.unravel_index(energy.argmin(), energy.shape)
        ranks[void] = rank
        energy += np.roll(repulsion, void, axis=(0, 1))
        energy[void] = np.inf
    return (ranks * 256 // ranks.size).astype(np.uint8)


for number, stops in enumerate(COLOR_MAPS, 1):
    pvr.write(f"Textures/ColorMap_{number}.pvr", color_map(stops), mipmaps=False)
pvr.write("Textures/noise.pvr", np.dstack([blue_noise(NOISE_SIZE)] * 3), mipmaps=False)
