"""The room and its furniture. The data stands in the middle, at (0, 0, 1.2), against a plain dark stretch of wall."""
import numpy as np

from assetkit import bdae, pvr
from assetkit.bdae import Node
from assetkit.shapes import (box, cylinder, extrude, join, quad, rod, rotation, rounded_box, rounded_rectangle, screen,
                             sphere, torus, translation)

HALF_WIDTH, FRONT, BACK, HEIGHT = 4.4, 3.3, -4.0, 3.3
SILL, LINTEL, FRONT_WINDOW_FROM = 0.55, 2.85, 1.9
WALL, TRIM, METAL, ACCENT, LAMP = "#454c5b", "#262a33", "#6e7787", "#28a4d4", "#e6eaf0"

# Each wall is modelled with x along it and y into it, as the front wall lies; these carry it to its place.
AT_FRONT = translation(0, FRONT, 0)
AT_RIGHT = translation(HALF_WIDTH, 0, 0) @ rotation("z", -90)
AT_BACK = translation(0, BACK, 0) @ rotation("z", 180)
AT_LEFT = translation(-HALF_WIDTH, 0, 0) @ rotation("z", 90)


def daylight(positions, normals):
    """Light that is painted in: corners are darker, and the lamps wash the upper walls."""
    x, y, z = positions.T
    gaps = np.stack([HALF_WIDTH - np.abs(x), np.minimum(FRONT - y, y - BACK), np.minimum(z, HEIGHT - z)], axis=1)
    openness = 1 - 0.5 * np.exp(-np.maximum(gaps, 0) / 0.55) * (np.abs(normals) < 0.5)
    wash = 0.65 + 0.75 * (z / HEIGHT) ** 2 * (np.abs(normals[:, 2]) < 0.5)
    return openness.prod(axis=1) * wash


def sheet(width, height):
    return quad(width, height, (max(1, round(width * 4)), max(1, round(height * 4))))


def panel(left, right, bottom=0.0, top=HEIGHT):
    upright = sheet(right - left, top - bottom).rotated("x", 90)
    return upright.translated((left + right) / 2, 0, (bottom + top) / 2).colored(WALL)


def beam(left, right, bottom, top, depth, color=TRIM):
    return box((right - left, depth, top - bottom)).translated((left + right) / 2, 0, (bottom + top) / 2).colored(color)


def solid_wall(left, right):
    return panel(left, right) + beam(left, right, 0, 0.1, 0.04)


def glazed_wall(left, right, panes):
    mullions = [beam(x - 0.025, x + 0.025, SILL, LINTEL, 0.12) for x in np.linspace(left, right, panes + 1)]
    return join([panel(left, right, 0, SILL), panel(left, right, LINTEL, HEIGHT), beam(left, right, 0, 0.1, 0.04),
                 beam(left, right, SILL - 0.04, SILL, 0.24), beam(left, right, LINTEL, LINTEL + 0.04, 0.12), *mullions])


def walls():
    fixed = join([solid_wall(-HALF_WIDTH, FRONT_WINDOW_FROM).transformed(AT_FRONT),
                  solid_wall(-HALF_WIDTH, HALF_WIDTH).transformed(AT_BACK),
                  solid_wall(BACK, FRONT).transformed(AT_LEFT)])
    glazed = (glazed_wall(FRONT_WINDOW_FROM, HALF_WIDTH, 2).transformed(AT_FRONT) +
              glazed_wall(-FRONT, -BACK, 6).transformed(AT_RIGHT))
    plain = (solid_wall(FRONT_WINDOW_FROM, HALF_WIDTH).transformed(AT_FRONT) +
             solid_wall(-FRONT, -BACK).transformed(AT_RIGHT))
    return [Node(name, mesh.shaded(daylight)) for name, mesh in
            [("Walls", fixed), ("wall_px002", glazed), ("wall_px001", plain)]]


def floor_and_ceiling():
    slab = sheet(2 * HALF_WIDTH, FRONT - BACK)
    middle = (FRONT + BACK) / 2
    ring = torus(1.75, 0.008, 128, 6).colored(ACCENT).shaded(lambda positions, _: np.full(len(positions), 0.3))
    stage = cylinder(1.75, 0.004, 128).colored("#282c35") + ring
    return [Node("Plane007", slab.translated(0, middle, 0).colored("#383d48").shaded(daylight)),
            Node("Plane014", stage.translated(0, 0, 0.002)),
            Node("Ceiling", slab.rotated("x", 180).translated(0, middle, HEIGHT).colored("#4d5565").shaded(daylight))]


def lamps():
    strips = [box((2.2, 0.05, 0.02)).translated(x, y, HEIGHT - 0.01) for x in (-2.7, 0, 2.7) for y in (2.3, -2.9)]
    halo = torus(1.3, 0.015, 96, 8).translated(0, 0, HEIGHT - 0.03)
    names = ["Object004", "Object006", "Object007", "Object008", "Object009", "Object010", "Object011"]
    return [Node(name, mesh.colored(LAMP)) for name, mesh in zip(names, [halo, *strips])]


def television(frame_name, name, width, place):
    height = width * 420 / 640
    frame = rounded_box((width + 0.07, 0.08, height + 0.07), 0.015).colored("#12141a")
    picture = screen(width, height).rotated("x", 90).translated(0, -0.045, 0)
    return Node(frame_name, frame, matrix=place, children=[Node(name, picture, bdae.unlit("screenOff.pvr"))])


def markers():
    """The camera nodes circle the data and look at it along their -z."""
    cameras = [Node(f"Camera_{i:03}", matrix=rotation("z", 45 * i) @ translation(0, -2.2, 1.6) @ rotation("x", 80))
               for i in range(9)]
    return [Node("WalkingDummyMin", matrix=translation(0.4 - HALF_WIDTH, BACK + 0.4, 0)),
            Node("WalkingDummyMax", matrix=translation(HALF_WIDTH - 0.4, FRONT - 0.4, 0)), *cameras]


def table(top, leg_places, height):
    legs = [cylinder(0.06, height).translated(x, 0, height / 2) + cylinder(0.4, 0.03, 48, 0.01).translated(x, 0, 0.015)
            for x in leg_places]
    return [Node("Table", top.translated(0, 0, height).colored("#4a4038") + join(legs).colored(METAL))]


def chair():
    """One mesh, which looks along -x."""
    spokes = [(rod((0, 0, 0.1), (0.29, 0, 0.06), 0.016) + sphere(0.028, 12).translated(0.29, 0, 0.028)).rotated("z", angle)
              for angle in range(0, 360, 72)]
    arms = [rod((0.1, y * 0.9, 0.45), (0.1, y, 0.66), 0.012) for y in (-0.27, 0.27)]
    frame = join([*spokes, *arms, rod((0, 0, 0.08), (0, 0, 0.44), 0.025), rod((0.2, 0, 0.44), (0.29, 0, 0.75), 0.018)])
    cushions = join([rounded_box((0.48, 0.48, 0.07), 0.03).translated(0, 0, 0.46),
                     rounded_box((0.05, 0.44, 0.5), 0.024).rotated("y", 8).translated(0.26, 0, 0.82),
                     *[rounded_box((0.26, 0.05, 0.03), 0.014).translated(0.02, y, 0.67) for y in (-0.27, 0.27)]])
    return [Node("Chair", frame.colored(METAL) + cushions.colored("#2a3542"))]


pvr.write("Textures/screenOff.pvr", np.full((1, 1, 4), (0, 0, 0, 255), np.uint8))
bdae.write("models/room/room_0_windows.bdae", [
    *floor_and_ceiling(), *walls(), *lamps(), *markers(),
    television("Box001", "TV", 2.9, AT_FRONT @ translation(-2.55, 0, 1.75)),
    television("Box002", "TV001", 3.2, AT_LEFT @ translation(-0.4, 0, 1.7)),
    television("Box003", "TV002", 3.2, AT_BACK @ translation(0, 0, 1.7))])
bdae.write("models/ConferenceTable/ConferenceTable.bdae",
           table(extrude(rounded_rectangle(6.6, 1.6, 0.35), 0.05), (-2.2, 0, 2.2), 0.9))
bdae.write("models/RoundTable/RoundTable.bdae", table(cylinder(0.88, 0.035, 96, 0.01), (0,), 0.66))
bdae.write("models/OfficeChair/OfficeChair.bdae", chair())
bdae.write("models/FlipMenu/Sphere.bdae", [Node("Sphere", sphere(0.025, 24))])
