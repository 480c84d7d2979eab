"""A fragment shader for each variant in RenderSchemes.xml: its options as macros, then the render's one source."""
from itertools import compress, product
from xml.etree import ElementTree

from assetkit import ASSETS, write

schemes = ElementTree.fromstring((ASSETS / "shaders/RenderSchemes.xml").read_bytes())


def allowed_combinations(render):
    """The options of each variant, in the order in which they appear in its file name."""
    options = [option.get("defines") for option in render.findall("option") + schemes.findall("global_option")][::-1]
    excluded = {rule.get("condition"): {other.get("name") for other in rule.findall("inactive")}
                for rule in render.findall("option_rule")}
    for switches in product((False, True), repeat=len(options)):
        chosen = list(compress(options, switches))
        if all(excluded.get(option, set()).isdisjoint(chosen) for option in chosen):
            yield chosen


for render in schemes.findall("render"):
    source = render.get("fshader")
    fixed = "".join(element.get("list") for element in render.findall("defaultDefines"))
    for chosen in allowed_combinations(render):
        suffix = fixed + "".join(f"-{option}" for option in chosen)
        macros = "".join(f"#define {macro}\n" for macro in suffix.split("-") if macro)
        write(f"shaders/DVR/{source}{suffix}.fs", f'#version 450\n{macros}#include "DVR/{source}.glsl"\n')
