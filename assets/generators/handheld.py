"""The models of the hand-held widgets, and the digits of the wristwatch.

The watch's frame is the wrist's: its face looks along -x, with y up on the face and the digits running along +z.
The tablet's frame has its origin at the lower left corner, x to the right, z up and y away from the reader.
"""
from assetkit import bdae, pvr, svg
from assetkit.bdae import Node
from assetkit.shapes import cylinder, join, quad, rod, rounded_box, screen, sphere, torus

SHELL, FACE, KEY, ACCENT, AMBER, RED = "#d5dae2", "#20242c", "#596273", "#28a4d4", "#faaa1e", "#e5484d"


def segment_digit(digit):
    """A seven-segment digit, lit segments amber over faint unlit ones, 64 x 96 pixels."""
    lit_by_digit = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]
    horizontal, vertical = (36, 8), (8, 30)
    places = {"a": ("h", 14, 8), "g": ("h", 14, 44), "d": ("h", 14, 80),
              "f": ("v", 6, 14), "b": ("v", 50, 14), "e": ("v", 6, 50), "c": ("v", 50, 50)}
    shapes = []
    for name, (kind, x, y) in places.items():
        width, height = horizontal if kind == "h" else vertical
        color = AMBER if name in lit_by_digit[digit] else "#2a2f38"
        shapes.append(f'<rect x="{x}" y="{y}" width="{width}" height="{height}" rx="3" fill="{color}"/>')
    return svg.render(f'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="96">'
                      f'<rect width="64" height="96" fill="#0d0f13"/>{"".join(shapes)}</svg>')


def facing_wrist(mesh):
    """Turns a quad that faces +z so that it faces -x, upright with +y up."""
    return mesh.rotated("y", -90)


def wristwatch():
    digit_size, gap = (0.0085, 0.0128), 0.0012
    places = [-1.5, -0.5, 0.5, 1.5]
    digits = []
    for index, place in enumerate(places):
        z = place * (digit_size[0] + gap) + (0.0015 if place > 0 else -0.0015)
        digits.append(Node(f"segDisplay_{index}", facing_wrist(quad(*digit_size)).translated(-0.0071, 0, z),
                           bdae.unlit("7_segment_0.pvr")))
    colon = join([sphere(0.0007, 8).translated(-0.0071, y, 0) for y in (-0.0025, 0.0025)]).colored(AMBER)
    strap = torus(0.03, 0.004, 48, 8).rotated("y", 90).scaled(1, 1, 0.5).translated(0.03, 0, 0)
    return [
        Node("WatchBody", rounded_box((0.012, 0.038, 0.046), 0.004).colored("#ffffff")),
        Node("WatchBody2", rounded_box((0.0015, 0.03, 0.04), 0.002).translated(-0.0062, 0, 0).colored("#ffffff")),
        Node("Strap", strap.colored(KEY)),
        Node("Colon", colon),
        *digits]


def open_hand():
    palm = rounded_box((0.026, 0.008, 0.024), 0.004)
    fingers = [rod((x, 0, 0.012), (x * 1.2, 0, 0.012 + length), 0.0028) +
               sphere(0.0028, 12).translated(x * 1.2, 0, 0.012 + length)
               for x, length in ((-0.009, 0.017), (-0.003, 0.021), (0.003, 0.02), (0.009, 0.015))]
    thumb = rod((0.012, 0, -0.004), (0.024, 0, 0.006), 0.003) + sphere(0.003, 12).translated(0.024, 0, 0.006)
    return join([palm, *fingers, thumb])


def fist():
    knuckles = join([sphere(0.0045, 12).translated(x, -0.002, 0.013) for x in (-0.009, -0.003, 0.003, 0.009)])
    return rounded_box((0.028, 0.016, 0.026), 0.006) + knuckles


def scissors():
    blades = [rod((0, 0, 0), (side * 0.012, 0, 0.03), 0.0022) for side in (-1, 1)]
    rings = [torus(0.006, 0.0018, 32, 8).rotated("x", 90).translated(side * 0.009, 0, -0.012) for side in (-1, 1)]
    handles = [rod((0, 0, 0), (side * 0.007, 0, -0.007), 0.002) for side in (-1, 1)]
    return join([*blades, *handles]).colored(SHELL) + join(rings).colored(ACCENT)


def microphone():
    head = cylinder(0.007, 0.014, 24).translated(0, 0, 0.012) + sphere(0.007, 24).translated(0, 0, 0.019)
    holder = torus(0.011, 0.0015, 32, 8).rotated("x", 90).translated(0, 0, 0.008)
    stand = rod((0, 0, -0.003), (0, 0, -0.016), 0.0015) + cylinder(0.008, 0.002, 24).translated(0, 0, -0.017)
    slash = rod((-0.016, -0.006, -0.014), (0.016, -0.006, 0.026), 0.0022)
    return [Node("Microphone", head.colored(SHELL) + (holder + stand).colored(KEY)),
            Node("MicSign", slash.colored(RED))]


TABLET_SIZE = (0.46, 0.03, 0.32)
SCREEN_BORDER = (0.0225, 0.01)


def tablet():
    width, depth, height = TABLET_SIZE
    screen_size = (width - 2 * SCREEN_BORDER[0], height - 2 * SCREEN_BORDER[1])
    body = rounded_box(TABLET_SIZE, 0.008).translated(width / 2, depth / 2, height / 2)
    display = screen(*screen_size).rotated("x", 90).translated(width / 2, -0.0004, height / 2)
    return [Node("Body", body.colored(FACE)), Node("Screen", display, bdae.unlit("blank.pvr"))]


for digit in range(10):
    pvr.write(f"Textures/7_segment_{digit}.pvr", segment_digit(digit))
bdae.write("models/Wristwatch/Wristwatch.bdae", wristwatch())
bdae.write("models/FlipMenu/Hand.bdae", [Node("Open", open_hand().colored(SHELL)), Node("Closed", fist().colored(AMBER))])
bdae.write("models/FlipMenu/Cut.bdae", [Node("Scissors", scissors())])
bdae.write("models/Microphone/Microphone.bdae", microphone())
bdae.write("models/Tablet/Tablet.bdae", tablet())
