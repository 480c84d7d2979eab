"""The controllers' models, and from tools.xml the files that tell the toolchain about tools and controllers.

A controller's frame has x to the right, y up and z towards the wrist. Tools touch things at TIP.
"""

import copy
import xml.etree.ElementTree as xml

import numpy as np

from assetkit import ASSETS, bdae, icons, pvr, write
from assetkit.bdae import Node
from assetkit.shapes import cylinder, extrude, join, lathe, rod, rounded_box, screen, sphere, torus, translation

SHELL, FACE, KEY, ACCENT, AMBER = "#d5dae2", "#20242c", "#596273", "#28a4d4", "#faaa1e"
TIP = (0, 0, -0.07)
TOP = 0.008  # The height of the face that the thumb rests on.
PAD, TRIGGER = (0, TOP, 0.04), (0, -0.02, 0.036)
WAND_MENU, GRIP = (0, TOP, 0.008), (0.017, -0.016, 0.088)
STICK, STICK_MENU, STICK_FACE = (0.008, TOP, 0.022), (-0.013, TOP, 0.018), (-0.009, TOP, 0.036)
# The screen behind the buttons, leaning back towards the eye; its image is 150 x 75 pixels.
SCREEN_SIZE, SCREEN_LEAN, SCREEN = (0.03, 0.015), 30, (0, 0.013, 0.08)
DETENTS = 12


def lying(mesh):
    """Turns a shape made about z so that it stands on the controller's face."""
    return mesh.rotated("x", -90)


def spindle(stations):
    """A smooth body along z through (z, radius) stations, with rounded ends."""
    z, radius = np.transpose(stations)
    samples = z[0] + np.ptp(z) * (1 - np.cos(np.linspace(0, np.pi, 41))) / 2
    radii = np.polyval(np.polyfit(z, radius, len(z) - 1), samples)
    from_end = np.minimum(samples - z[0], z[-1] - samples) / 0.014
    return lathe(list(zip(radii * np.sqrt(1 - (1 - np.minimum(from_end, 1)) ** 2), samples)), 32, crease_degrees=80)


def key(radius, color, height=0.005):
    return lying(cylinder(radius, height, 32, bevel=0.0012)).colored(color)


def display_parts():
    """The screen, which only tools with something to show draw, and the dark bezel that holds it."""
    lean = -90 + SCREEN_LEAN
    bezel = rounded_box((SCREEN_SIZE[0] + 0.004, SCREEN_SIZE[1] + 0.004, 0.003), 0.0012).translated(0, 0, -0.0017)
    shown = screen(*SCREEN_SIZE).rotated("x", lean).colored("#ffffff")
    return bezel.rotated("x", lean).translated(*SCREEN).colored(FACE), Node("display", shown,
                                                                             matrix=translation(*SCREEN))


def dial_parts(radius, place):
    """A ring of detents around the pad or the stick, which a tool's dial turns, and the marker that a dial flips."""
    def at(distance, angle):
        return distance * np.cos(angle), 0, distance * np.sin(angle)

    marks = [rod(at(radius, a), at(radius + 0.002, a), 0.0005, 6)
             for a in np.linspace(0, 2 * np.pi, DETENTS, endpoint=False)]
    ring = join([lying(torus(radius, 0.0006, 48, 8)), *marks]).translated(0, 0.0015, 0).colored(ACCENT)
    arrow = lying(extrude([(0, 0.004), (-0.0028, -0.002), (0.0028, -0.002)], 0.001)).colored(AMBER)
    return [Node("trackpad", ring, matrix=place),
            Node("arrow", arrow.translated(radius + 0.0055, 0.001, 0), matrix=place)]


def wand():
    """The body, and the nodes that move, of a controller with a touchpad."""
    handle = spindle([(-0.022, 0.029), (0.04, 0.026), (0.1, 0.02), (0.168, 0.018)]).scaled(1, 0.64, 1)
    deck = rounded_box((0.047, 0.016, 0.082), 0.007, 4).translated(0, TOP - 0.008, 0.026)
    halo = torus(0.026, 0.0065).rotated("x", 25).translated(0, -0.012, -0.024)
    bezel, display = display_parts()
    body = join([handle.translated(0, -0.013, 0).colored(SHELL), deck.colored(FACE), halo.colored(KEY),
                 lying(torus(0.0195, 0.001)).translated(*PAD).colored(ACCENT), bezel])
    grips = [rounded_box((0.009, 0.012, 0.03), 0.004).translated(side * GRIP[0], *GRIP[1:]) for side in (-1, 1)]
    return body, [display, *dial_parts(0.0215, translation(*PAD)),
        Node("touchpad", key(0.018, KEY, 0.003), matrix=translation(*PAD)),
        Node("track_pip_group1", sphere(0.003, 16).translated(0, 0.002, 0).colored(AMBER), matrix=translation(*PAD)),
        Node("menu_button", key(0.0042, SHELL), matrix=translation(*WAND_MENU)),
        Node("grip", join(grips).colored(KEY))]


def stick_controller(side):
    """The same of a controller with a thumbstick. `side` is 1 for the right hand and -1 for the left."""
    def place(point):
        return translation(side * point[0], *point[1:])

    handle = spindle([(0.0, 0.023), (0.05, 0.02), (0.1, 0.019), (0.135, 0.015)]).scaled(0.92, 1, 1)
    head = lying(cylinder(0.031, 0.02, 48, bevel=0.008)).translated(0, TOP - 0.011, 0.024)
    ring = torus(0.04, 0.004, 64).scaled(1, 1, 2.2).rotated("x", -50).translated(0, -0.012, -0.012)
    bezel, display = display_parts()
    body = join([handle.rotated("x", 8).translated(0, -0.014, 0.004).colored(SHELL), head.colored(SHELL),
                 ring.colored(KEY), key(0.0255, FACE, 0.003).translated(0, TOP - 0.0015, 0.024),
                 lying(torus(0.0085, 0.001)).transformed(place(STICK)).colored(ACCENT), bezel])
    stick = key(0.0035, KEY, 0.014) + key(0.0075, KEY, 0.004).translated(0, 0.008, 0)
    grip = rounded_box((0.01, 0.014, 0.028), 0.0045).translated(-side * 0.016, -0.024, 0.076)
    return body, [
        display, *dial_parts(0.0105, place(STICK)),
        Node("stick", stick, matrix=place(STICK)),
        Node("menu_button", key(0.0042, SHELL), matrix=place(STICK_MENU)),
        Node("face_button", key(0.0042, SHELL), matrix=place(STICK_FACE)),
        Node("grip", grip.colored(KEY))]


def write_model(name, body, parts):
    probe = rod((0, -0.004, -0.004), TIP, 0.0011).colored(KEY) + sphere(0.004, 20).translated(*TIP).colored(ACCENT)
    trigger = rounded_box((0.014, 0.026, 0.008), 0.0038).translated(0, -0.013, 0).rotated("x", -18).colored(ACCENT)
    path = f"models/Controllers/{name}.bdae"
    bdae.write(path, [
        Node("body", body + probe), Node("body_highlight", body), *parts,
        Node("trigger", trigger, matrix=translation(*TRIGGER)),
        Node("indicator", torus(0.009, 0.0014).translated(*TIP).colored(AMBER))])
    return path


def add_parameters(parent, **values):
    for name, value in values.items():
        kind = {str: "string", float: "float", tuple: "vec3"}[type(value)]
        xml.SubElement(parent, "parameter", name=name, type=kind, value=value if kind == "string" else numbers(value))


def numbers(values):
    return " ".join(f"{number:g}" for number in np.ravel(values))


def describe_controllers():
    """The element that every scene reads."""
    wands = write_model("Wand", *wand())
    left, right = write_model("StickLeft", *stick_controller(-1)), write_model("StickRight", *stick_controller(1))
    handle = xml.Element("handlePrimary")
    add_parameters(handle, viveModel=wands, windowsModelLeft=wands, windowsModelRight=wands,
                   oculusModelLeft=left, oculusModelRight=right, reverbModelLeft=left, reverbModelRight=right)

    across, down = {"axis_x": (1, 0, 0), "axis_y": (0, 0, -1)}, {"axis": (0, -1, 0)}
    parts = xml.SubElement(handle, "MovingParts")
    for node, source, scale, motion in [
            ("trigger", "buttonTrigger", -0.35, {"transformType": "rotate", "axis": (1, 0, 0)}),
            ("menu_button", "buttonMenu", 0.0015, down), ("touchpad", "buttonTouchpad", 0.001, down),
            ("grip", "buttonGrip", -0.002, down),
            ("track_pip_group1", "axis0", 0.015, across), ("stick", "axis0", 0.004, across)]:
        add_parameters(xml.SubElement(parts, "part"), node=node, input=source, scale=scale, **motion)
    return handle


def add_offsets(offsets):
    """For each button: where its label floats, and where the line from it ends."""
    def add(parent, button, label, end=None):
        xml.SubElement(parent, "vec4", name=f"{button}_offset", value=numbers([*label, 1]))
        if end is not None:
            xml.SubElement(parent, "vec4", name=f"{button}_ref_offset", value=numbers([*end, 1]))

    wand_buttons = {"menu": WAND_MENU, "dial": PAD, "trigger": (0, -0.04, 0.04), "grip": (-GRIP[0], *GRIP[1:])}
    stick_buttons = {**wand_buttons, "menu": STICK_MENU, "dial": STICK, "face": STICK_FACE}
    labels = {"menu": (-0.09, 0.035, -0.005), "dial": (0.1, 0.025, 0.02), "trigger": (0.08, -0.045, 0.06),
              "grip": (-0.085, -0.025, 0.1), "face": (-0.08, 0.005, 0.04)}
    for name, buttons in (("vive", wand_buttons), ("win", wand_buttons), ("oculus", stick_buttons),
                          ("reverb", stick_buttons)):
        device = xml.SubElement(offsets, "device", name=name)
        for hand, side in ({"": 1} if name == "vive" else {"_r": 1, "_l": -1}).items():
            for button, end in buttons.items():
                add(device, f"{hand}_{button}", np.multiply(labels[button], (side, 1, 1)), np.multiply(end, (side, 1, 1)))

    radial = xml.SubElement(offsets, "component", name="radialMenu")
    for section, (x, y) in {"up": (0, 0.165), "down": (0, -0.165), "left": (-0.13, -0.062), "right": (0.13, -0.062),
                            "center": (0.075, 0.05)}.items():
        add(radial, f"_{section}", (x, y, 0.01))


def role(element):
    """What an element of a tool replaces among the common ones."""
    if element.tag == "label":
        return element.get("button"), element.get("state", "0")
    return "Scene" if element.get("class", "").endswith("Scene") else element.get("class")


def write_xml(path, root):
    xml.indent(root)
    write(path, xml.tostring(root, encoding="unicode"))


def main():
    tools = xml.fromstring((ASSETS / "generators/tools.xml").read_text())
    common = tools.find("common")
    tools.remove(common)
    handle = describe_controllers()

    constants = xml.Element("constants")
    colors, offsets, strings = (xml.SubElement(constants, tag) for tag in ("colors", "offsets", "strings"))
    xml.SubElement(colors, "vec4", name="font_color", value="232 236 242 255")
    xml.SubElement(colors, "vec4", name="bg_color", value="0.012 0.014 0.02 0.9")
    add_offsets(offsets)

    for tool in tools:
        own = {role(element) for element in tool}
        tool[:0] = [copy.deepcopy(element) for element in common if role(element) not in own]
        for component in tool.findall("component"):
            if role(component) == "Scene" and component.find("handlePrimary") is None:
                component.append(copy.deepcopy(handle))

        texts = xml.SubElement(strings, "tool", name=tool.get("name"))
        for label in tool.findall("label"):
            xml.SubElement(texts, "string", name=f"_{label.get('button')}_str", state=label.get("state", "0"),
                           value=label.get("text"))
            tool.remove(label)

        if "glyph" in tool.attrib:
            pvr.write(f"Textures/{tool.get('icon')}", icons.render(tool.attrib.pop("glyph")))

    write_xml("Toolchain.xml", tools)
    write_xml("ControllerConstants.xml", constants)


main()
