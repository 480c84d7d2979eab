"""Model files (docs/asset-formats.md).

    bdae.write("models/Lamp/Lamp.bdae", [
        Node("Foot", cylinder(0.1, 0.02).colored("#30343c"), children=[
            Node("Shade", sphere(0.1), textured("paper.pvr"), matrix=translation(0, 0, 0.3))])])
"""
import struct
import xml.etree.ElementTree as xml
from dataclasses import dataclass, field

import numpy as np

from . import write as write_file
from .shapes import Mesh

CHANNELS = ("ambient", "diffuse", "emission", "indexOfRefraction", "reflective", "reflectivity", "shininess",
            "specular", "transparency", "transparent")
COLOR, SCALAR, TEXTURE = range(3)
MAX_SHORT_INDEX_COUNT = 65535
VERTEX = np.dtype([("position", "<f4", 3), ("normal", "i1", 4), ("color", "<f4", 3), ("uv", "<f4", 2)])

# A material is its channels: a texture's name, or a number. Every one is tinted by the mesh's vertex colours.
LIT = {}
GLASS = {"transparency": 1.0}


def textured(texture):
    return {"diffuse": texture}


def unlit(texture):
    """Shows the texture as it is: a screen, or a surface whose light is painted in."""
    return {"diffuse": texture, "ambient": texture}


def lightmapped(texture, lightmap):
    """The light map is stretched once over the mesh's range of texture coordinates, however the texture repeats."""
    return {"diffuse": texture, "emission": lightmap}


@dataclass
class Node:
    name: str
    mesh: Mesh = None
    material: dict = field(default_factory=dict)
    matrix: np.ndarray = None
    children: list = ()
    parts: list = ()  # Further (mesh, material) pairs; each becomes a render proxy after the first.


def write(path, nodes):
    """Writes the nodes as the children of the model's root."""
    document = xml.Element("COLLADA")
    scene = xml.SubElement(xml.SubElement(document, "library_visual_scenes"), "visual_scene", id="scene")
    xml.SubElement(xml.SubElement(document, "scene"), "instance_visual_scene", url="#scene")
    effects, geometries = [], []
    for node in nodes:
        _add_node(scene, node, effects, geometries)

    write_file(path, b"".join([
        _table([]),
        _table([_string(f"effect{i}") + _effect(effect) for i, effect in enumerate(effects)]),
        _table([_string(f"material{i}") + _string(f"effect{i}") for i in range(len(effects))]),
        _table([_string(f"geometry{i}") + _table(meshes) for i, meshes in enumerate(geometries)]),
        _string(xml.tostring(document, encoding="unicode"))]))


def _add_node(parent, node, effects, geometries):
    element = xml.SubElement(parent, "node", name=node.name)
    if node.matrix is not None:
        xml.SubElement(element, "matrix").text = " ".join(f"{number:.7f}" for number in np.ravel(node.matrix))

    parts = ([(node.mesh, node.material)] if node.mesh else []) + list(node.parts)
    if parts:
        instance = xml.SubElement(element, "instance_geometry", url=f"#geometry{len(geometries)}")
        bindings = xml.SubElement(xml.SubElement(instance, "bind_material"), "technique_common")
        geometries.append([])
        for mesh, material in parts:
            symbol = f"material{len(effects)}"
            effects.append(material)
            xml.SubElement(bindings, "instance_material", symbol=symbol, target=f"#{symbol}")
            geometries[-1].append(_mesh(mesh, "emission" in material) + _string(symbol))

    for child in node.children:
        _add_node(element, child, effects, geometries)


def _string(text):
    return struct.pack("<i", len(text.encode())) + text.encode()


def _table(records):
    return struct.pack("<i", len(records)) + b"".join(records)


def _channel(content):
    kind = COLOR if content is None else TEXTURE if isinstance(content, str) else SCALAR
    return (struct.pack("<5f", 1, 1, 1, 1, content if kind == SCALAR else 0) +
            _string(content if kind == TEXTURE else "") + struct.pack("<i", kind))


def _effect(material):
    return b"".join(_channel(material.get(name)) for name in CHANNELS) + struct.pack("<i", 0)


def _mesh(mesh, has_lightmap):
    # Leaving out unused vertices also ensures that the indices fit the width that their count implies.
    used, indices = np.unique(mesh.triangles, return_inverse=True)
    vertices = np.zeros(len(used), VERTEX.descr + [("uv2", "<f4", 2)] * has_lightmap)
    vertices["position"] = mesh.positions[used]
    vertices["normal"][:, :3] = np.rint(mesh.normals[used] * 127)
    vertices["color"] = mesh.colors[used]
    vertices["uv"] = mesh.uvs[used]
    if has_lightmap:
        vertices["uv2"] = (mesh.uvs[used] - mesh.uvs.min(axis=0)) / np.ptp(mesh.uvs, axis=0)

    fields = vertices.dtype.fields
    offsets = [fields[name][1] if name in fields else -1
               for name in ("position", "alpha", "color", "normal", "uv", "uv2")]
    width = "<u2" if indices.size <= MAX_SHORT_INDEX_COUNT else "<u4"
    return (struct.pack("<9i", *offsets, len(vertices), indices.size, vertices.itemsize) +
            indices.astype(width).tobytes() + vertices.tobytes())
