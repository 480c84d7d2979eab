"""The three skies, z up. They are quiet and dark, so that the data stays the brightest thing in view."""
import numpy as np

from assetkit import GAMMA, linear, pvr

SIZE = 512
rng = np.random.default_rng(5)
LATTICE = rng.random((32, 32, 32), np.float32)


def ramp(values, stops):
    """Linear colours blended between (value, colour) stops."""
    positions, colors = [stop[0] for stop in stops], np.array([linear(stop[1]) for stop in stops]) ** (1 / GAMMA)
    return np.stack([np.interp(values, positions, channel) for channel in colors.T], axis=-1) ** GAMMA


def noise(points):
    """Smooth value noise from 0 to 1."""
    cell = np.floor(points)
    t = points - cell
    t = t * t * (3 - 2 * t)
    x, y, z = ([(cell[..., axis].astype(np.int32) + step) & 31 for step in (0, 1)] for axis in range(3))

    def blend(pair, axis):
        return pair[0] + (pair[1] - pair[0]) * t[..., axis]

    return blend([blend([blend([LATTICE[i, j, k] for k in z], 2) for j in y], 1) for i in x], 0)


def fractal(points, octaves):
    return sum(noise(points * 2.1 ** octave + 7 * octave) / 2 ** octave for octave in range(octaves)) / 1.9


def stars(directions, count):
    """Points of light, fewer towards the face's corners, where a texel covers less of the sky."""
    light = np.zeros((SIZE, SIZE, 3))
    row, column = rng.integers(0, SIZE, (2, count))
    kept = rng.random(count) < np.abs(directions[row, column]).max(axis=-1) ** 3
    tint = 1 + rng.normal(0, 0.15, (count, 1)) * (1, 0, -1)
    light[row[kept], column[kept]] = (tint * (0.01 + 0.5 * rng.random((count, 1)) ** 14))[kept]
    return light


def ridge(directions, seed, height):
    """How far each texel is covered by a range of hills around the horizon."""
    cover = (directions[..., 2] < 0).astype(float)
    band = np.abs(directions[..., 2] - height / 2) < height / 2 + 0.02
    near = directions[band]
    around = near * (1, 1, 0) / np.linalg.norm(near[:, :2], axis=-1, keepdims=True)
    crest = height * np.clip(1.6 * fractal(around * 3.5 + seed, 5) - 0.35, 0, 1)
    cover[band] = np.clip((crest - near[:, 2]) * SIZE / 3 + 0.5, 0, 1)
    return cover[..., None]


def dusk(directions):
    """Hills after sunset, with the afterglow ahead of the viewer."""
    z = directions[..., 2]
    sky = ramp(z, [(0, "#3d4a66"), (0.15, "#27344f"), (0.45, "#141d33"), (1, "#0a0f1f")])
    towards_sun = np.clip(0.5 + 0.5 * (directions @ (0.5, 0.87, 0)), 0, 1)
    sky += (towards_sun ** 4 * np.exp(-np.abs(z) * 11))[..., None] * linear("#c98446")
    sky += stars(directions, 900) * np.clip(z * 2 - 0.4, 0, 0.6)[..., None]
    for seed, height, color in [(3, 0.13, "#262d42"), (11, 0.08, "#191e2e"), (19, 0.035, "#10131d")]:
        sky += (linear(color) - sky) * ridge(directions, seed, height)
    return sky * np.interp(z, [-1, 0], [0.35, 1])[..., None]


def night(directions):
    """Stars all around, and the band of the galaxy."""
    band = np.exp(-((directions @ (0.55, 0.25, -0.8)) / 0.22) ** 2)
    clouds = fractal(directions * 4, 4) ** 2
    glow = ramp(band * clouds * 2 + 0.25 * clouds, [(0, "#04050a"), (0.4, "#10162a"), (0.9, "#2a2a44"), (1.6, "#554a55")])
    return glow + stars(directions, 3500) * (0.6 + band[..., None])


def studio(directions):
    """A neutral backdrop that casts no colour on the data."""
    return ramp(directions[..., 2], [(-1, "#0c0d0f"), (-0.25, "#17191c"), (0.02, "#30343a"), (0.3, "#1e2126"),
                                     (1, "#101215")])


def encode(light):
    """To sRGB, dithered against banding in the dark gradients."""
    dither = (np.indices((SIZE, SIZE)).T @ (2, 1) % 4 - 1.5) / (4 * 255)
    return np.maximum(light, 0) ** (1 / GAMMA) + dither[..., None]


for index, sky in enumerate([dusk, night, studio]):
    pvr.write_cube(f"Textures/skybox_{index}.pvr", [encode(sky(face)) for face in pvr.cube_directions(SIZE)])
