"""Expands a .layout file, written with templates, into the plain layout XML that the program loads."""
import copy
import re
import xml.etree.ElementTree as ET

from . import ASSETS

PROXY_ATTRIBUTES = ("shader", "color", "texture0", "texture1", "texture2", "texture3", "uv0", "uvt")
# Sizes come first: of an axis's default anchors they are the last to give way.
AXES = (("width", "constAspect", "left", "right", "cleft", "cright"), ("height", "top", "bottom", "ctop", "cbottom"))
ANCHOR = re.compile(rf"({'|'.join(AXES[0] + AXES[1])})\.(abs|rel|pt)")


def _kind(attribute):
    return attribute.partition(".")[0] if "." in attribute else None


def _merge(own, defaults):
    """`own`, then the defaults that it leaves room for: two anchors settle an axis."""
    merged = dict(own)
    accepted = set()
    for axis in AXES:
        given = {_kind(name) for name in own} & set(axis)
        offered = [kind for kind in axis if kind not in given and any(_kind(name) == kind for name in defaults)]
        accepted.update(offered[:max(0, 2 - len(given))])
    for name, value in defaults.items():
        if _kind(name) is None or _kind(name) in accepted:
            merged.setdefault(name, value)
    return merged


def _instantiate(template, use):
    """The template's element with the attributes and the children of `use`."""
    parameters = {name: use.get(name, default) for name, default in template.attrib.items() if name != "name"}
    root = copy.deepcopy(template[0])
    for node in root.iter():
        for name, value in node.attrib.items():
            node.set(name, re.sub(r"\{(\w+)\}", lambda match: parameters[match[1]], value))
    root.attrib = _merge({name: value for name, value in use.attrib.items() if name not in parameters}, root.attrib)

    holder = next((node for node in root.iter() if node.attrib.pop("slot", None)), root)
    holder.extend(use)
    return root


class _Expander:
    def __init__(self, document):
        library = ET.parse(ASSETS / "generators/widgets.xml").getroot()
        self.templates = {}
        for template in [*library, *document.findall("template")]:
            if self.templates.setdefault(template.get("name"), template) is not template:
                raise ValueError(f"there is a template {template.get('name')} already")
        self.colors = {f"${color.get('name')}" for color in ET.parse(ASSETS / "Menus/_ColorVariables.xml").getroot()}
        self.fonts = set(re.findall(r'<style name="(\w+)"', (ASSETS / "fonts/fonts.xml").read_text()))

    def expand(self, node):
        while node.tag not in ("element", "body"):
            if node.tag not in self.templates:
                raise ValueError(f"there is no template {node.tag}")
            node = _instantiate(self.templates[node.tag], node)

        attributes = {name: value for name, value in node.attrib.items() if value}
        self.check(attributes)
        position = {name: attributes.pop(name) for name in list(attributes) if _kind(name)}
        proxy = {name: attributes.pop(name) for name in PROXY_ATTRIBUTES if name in attributes}

        element = ET.Element(node.tag, attributes)
        element.extend(ET.Element(tag, values) for tag, values in (("proxy", proxy), ("position", position)) if values)
        element.extend([child if child.tag in ("proxy", "position") else self.expand(child) for child in node])
        return element

    def check(self, attributes):
        for name, value in attributes.items():
            if _kind(name) and not (ANCHOR.fullmatch(name) and re.fullmatch(r"-?\d*\.?\d+", value)):
                raise ValueError(f'{name}="{value}" is no anchor')
            if name == "color" and value.startswith("$") and value not in self.colors:
                raise ValueError(f"there is no colour {value}")
            if name == "font" and value not in self.fonts:
                raise ValueError(f"there is no font style {value}")
        kinds = {_kind(name) for name in attributes}
        for size, edges, centres in (({"width", "constAspect"}, {"left", "right"}, {"cleft", "cright"}),
                                     ({"height", "constAspect"}, {"top", "bottom"}, {"ctop", "cbottom"})):
            # The centre would move a span that runs from the one edge to nowhere.
            if len(kinds & edges) == 1 and kinds & centres and not kinds & size:
                raise ValueError(f"{sorted(kinds & (edges | centres))} place one edge and the centre, but no size")


def expand(source):
    """The layout XML for the file `source`."""
    try:
        document = ET.parse(source).getroot()
        if document.find("body") is None:
            raise ValueError("there is no body")
        layout = ET.Element("layout")
        layout.append(_Expander(document).expand(document.find("body")))
    except (ET.ParseError, ValueError, KeyError) as error:
        raise ValueError(f"{source}: {error}") from None
    ET.indent(layout)
    return ET.tostring(layout, encoding="unicode") + "\n"
