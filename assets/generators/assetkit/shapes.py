"""Triangle meshes for models: metres, z up, centred on the origin unless said otherwise, counter-clockwise outside.

    leg = cylinder(0.02, 0.7).translated(0, 0, 0.35).colored("#8a8f98")
    table = rounded_box((1.6, 0.8, 0.04), 0.015).translated(0, 0, 0.72) + leg
"""
from dataclasses import dataclass, replace

import numpy as np

from . import linear


def translation(x, y, z):
    matrix = np.identity(4)
    matrix[:3, 3] = x, y, z
    return matrix


def scaling(x, y=None, z=None):
    return np.diag([x, x if y is None else y, x if z is None else z, 1.0])


def rotation(axis, degrees):
    """About "x", "y", "z" or a vector."""
    axis = np.identity(3)["xyz".index(axis)] if isinstance(axis, str) else _unit(np.asarray(axis, float))
    cross, angle = np.cross(np.identity(3), axis), np.radians(degrees)
    matrix = np.identity(4)
    matrix[:3, :3] += np.sin(angle) * cross + (1 - np.cos(angle)) * cross @ cross
    return matrix


def _unit(vectors):
    return vectors / np.maximum(np.linalg.norm(vectors, axis=-1, keepdims=True), 1e-20)


@dataclass(frozen=True, eq=False)
class Mesh:
    """Arrays with a row per vertex, and three indices per triangle. Operations return a new mesh; + joins two."""
    positions: np.ndarray
    normals: np.ndarray
    uvs: np.ndarray
    triangles: np.ndarray
    colors: np.ndarray = None  # Linear RGB; white if absent.

    def __post_init__(self):
        if self.colors is None:
            object.__setattr__(self, "colors", np.ones((len(self.positions), 3)))

    def transformed(self, matrix):
        basis = matrix[:3, :3]
        return replace(self, positions=self.positions @ basis.T + matrix[:3, 3],
                       normals=_unit(self.normals @ np.linalg.inv(basis)),
                       triangles=self.triangles[:, ::-1] if np.linalg.det(basis) < 0 else self.triangles)

    def translated(self, x, y, z):
        return self.transformed(translation(x, y, z))

    def rotated(self, axis, degrees):
        return self.transformed(rotation(axis, degrees))

    def scaled(self, x, y=None, z=None):
        return self.transformed(scaling(x, y, z))

    def inverted(self):
        """Inside out, as the walls of a room are."""
        return replace(self, normals=-self.normals, triangles=self.triangles[:, ::-1])

    def colored(self, color):
        """In one sRGB colour: "#rrggbb", or three values from 0 to 1."""
        return replace(self, colors=np.tile(linear(color), (len(self.positions), 1)))

    def shaded(self, light):
        """With its colours multiplied by light(positions, normals): a factor, or an RGB, per vertex."""
        factors = np.asarray(light(self.positions, self.normals)).reshape(len(self.positions), -1)
        return replace(self, colors=self.colors * factors)

    def tiled(self, u, v):
        """With its texture repeated u times across and v times down."""
        return replace(self, uvs=self.uvs * (u, v))

    def __add__(self, other):
        return join([self, other])


def join(meshes):
    meshes = list(meshes)
    starts = np.cumsum([0] + [len(mesh.positions) for mesh in meshes])
    arrays = {field: np.concatenate([getattr(mesh, field) for mesh in meshes])
              for field in ("positions", "normals", "uvs", "colors")}
    return Mesh(triangles=np.concatenate([mesh.triangles + start for mesh, start in zip(meshes, starts)]), **arrays)


def surface(positions, normals, uvs):
    """From rows x columns x 3, 3 and 2 arrays. Seen from outside, columns run to the right and rows upwards."""
    rows, columns = positions.shape[:2]
    corner = (np.arange(rows - 1)[:, None] * columns + np.arange(columns - 1)).reshape(-1, 1)
    triangles = (corner + [0, 1, columns + 1, 0, columns + 1, columns]).reshape(-1, 3)
    points = positions.reshape(-1, 3)
    a, b, c = (points[triangles[:, i]] for i in range(3))
    has_area = np.linalg.norm(np.cross(b - a, c - a), axis=1) > 1e-14
    return Mesh(points, normals.reshape(-1, 3), uvs.reshape(-1, 2), triangles[has_area])


def _sheet(xs, ys):
    x, y = np.meshgrid(xs, ys)
    uvs = np.stack([(x - xs[0]) / np.ptp(xs), (ys[-1] - y) / np.ptp(ys)], axis=-1)
    return surface(np.stack([x, y, 0 * x], axis=-1), np.zeros(x.shape + (3,)) + (0, 0, 1), uvs)


def quad(width, height, divisions=(1, 1)):
    """In the xy plane, facing +z. A picture stands upright on it, with +y up."""
    return _sheet(*(np.linspace(-side / 2, side / 2, count + 1) for side, count in zip((width, height), divisions)))


def screen(width, height):
    """A quad with v = 0 at the bottom, on which a framebuffer's texture stands upright."""
    mesh = quad(width, height)
    return replace(mesh, uvs=mesh.uvs * (1, -1) + (0, 1))


def _box_faces(size, stops):
    """Six faces, each cut where stops(half of a side) says."""
    turns = [rotation("x", 0), rotation("x", 180)] + [rotation("z", 90 * i) @ rotation("x", 90) for i in range(4)]
    halves = [np.abs(turn[:3, :3].T) @ size / 2 for turn in turns]
    return join(_sheet(stops(x), stops(y)).translated(0, 0, z).transformed(turn)
                for turn, (x, y, z) in zip(turns, halves))


def box(size):
    return _box_faces(np.asarray(size, float), lambda half: np.array([-half, half]))


def rounded_box(size, radius, segments=3):
    """Every edge is rounded in 2 x `segments` steps."""
    size = np.asarray(size, float)
    radius = min(radius, size.min() / 2)
    bend = radius * np.tan(np.linspace(0, np.pi / 4, segments + 1))
    sharp = _box_faces(size, lambda half: np.concatenate([(radius - half - bend)[::-1], half - radius + bend]))
    core = np.clip(sharp.positions, radius - size / 2, size / 2 - radius)
    normals = _unit(sharp.positions - core)
    return replace(sharp, positions=core + radius * normals, normals=normals)


def _outline(points, crease_degrees, closed=False):
    """Points of a 2-D line with the normals to their right. At a crease the point is doubled."""
    points = np.asarray(points, float)
    if closed:
        points = np.vstack([points, points[:1]])
    edges = _unit(np.diff(points, axis=0))[:, ::-1] * (1, -1)
    before = np.vstack([edges[-1 if closed else 0], edges])
    after = np.vstack([edges, edges[0 if closed else -1]])
    rows = []
    for point, a, b in zip(points, before, after):
        smooth = a @ b > np.cos(np.radians(crease_degrees))
        rows += [(point, _unit(a + b))] if smooth else [(point, a), (point, b)]
    return (np.array(column) for column in zip(*rows))


def _progress(points):
    lengths = np.concatenate([[0], np.cumsum(np.linalg.norm(np.diff(points, axis=0), axis=1))])
    return lengths / lengths[-1]


def lathe(profile, segments=32, crease_degrees=35, closed=False):
    """Turns (radius, z) points about the z axis. List them from the bottom up; radius 0 closes an end."""
    points, normals = _outline(profile, crease_degrees, closed)
    normals[(points[:, 0] < 1e-12) & (np.abs(normals[:, 1]) > 0.95), 0] = 0
    turn = np.linspace(0, 1, segments + 1)

    def swept(pairs):
        radial, z = pairs[:, :1], pairs[:, 1:]
        return np.stack([radial * np.cos(2 * np.pi * turn), radial * np.sin(2 * np.pi * turn), z + 0 * turn], axis=-1)

    return surface(swept(points), swept(_unit(normals)), np.stack(np.meshgrid(turn, 1 - _progress(points)), axis=-1))


def arc(centre, radius, from_degrees, to_degrees, segments=6):
    """2-D points, for profiles and outlines."""
    angles = np.radians(np.linspace(from_degrees, to_degrees, segments + 1))
    return [(centre[0] + radius * np.cos(angle), centre[1] + radius * np.sin(angle)) for angle in angles]


def cylinder(radius, height, segments=32, bevel=0.0, top_radius=None):
    """Along z. `bevel` rounds the rims; `top_radius` makes it a cone."""
    top, half = radius if top_radius is None else top_radius, height / 2
    if bevel:
        side = arc((radius - bevel, bevel - half), bevel, -90, 0, 4) + arc((top - bevel, half - bevel), bevel, 0, 90, 4)
    else:
        side = [(radius, -half), (top, half)]
    return lathe([(0, -half)] + side + ([(0, half)] if top else []), segments)


def rod(start, end, radius, segments=16):
    """A cylinder between two points."""
    start, end = np.asarray(start, float), np.asarray(end, float)
    direction = _unit(end - start)
    axis = np.cross((0, 0, 1), direction)
    upright = cylinder(radius, np.linalg.norm(end - start), segments)
    tilted = upright.rotated(axis if axis.any() else "x", np.degrees(np.arccos(direction[2])))
    return tilted.translated(*(start + end) / 2)


def sphere(radius, segments=32):
    return lathe(arc((0, 0), radius, -90, 90, segments // 2), segments, crease_degrees=90)


def torus(radius, tube_radius, segments=48, tube_segments=16):
    """Lying in the xy plane."""
    return lathe(arc((radius, 0), tube_radius, 0, 360, tube_segments)[:-1], segments, 90, closed=True)


def rounded_rectangle(width, height, radius, segments=6):
    """A counter-clockwise outline."""
    x, y = width / 2 - radius, height / 2 - radius
    corners = [(x, y), (-x, y), (-x, -y), (x, -y)]
    return [point for i, centre in enumerate(corners) for point in arc(centre, radius, 90 * i, 90 * i + 90, segments)]


def polygon(outline):
    """The face, towards +z, of a counter-clockwise outline that can all be seen from its middle."""
    rim = np.asarray(outline, float)
    points = np.vstack([rim, rim.mean(axis=0)])
    uvs = (points - rim.min(axis=0)) / np.ptp(rim, axis=0) * (1, -1) + (0, 1)
    fan = np.array([(i, (i + 1) % len(rim), len(rim)) for i in range(len(rim))])
    return Mesh(np.pad(points, ((0, 0), (0, 1))), np.tile((0.0, 0.0, 1.0), (len(points), 1)), uvs, fan)


def extrude(outline, height, crease_degrees=35):
    """A prism along z over such an outline."""
    points, normals = _outline(outline, crease_degrees, closed=True)
    flat = np.pad(points, ((0, 0), (0, 1)))
    wall = surface(np.stack([flat - (0, 0, height / 2), flat + (0, 0, height / 2)]),
                   np.stack([np.pad(normals, ((0, 0), (0, 1)))] * 2),
                   np.stack(np.meshgrid(_progress(points), [1.0, 0.0]), axis=-1))
    lid = polygon(outline)
    return wall + lid.translated(0, 0, height / 2) + lid.inverted().translated(0, 0, -height / 2)
