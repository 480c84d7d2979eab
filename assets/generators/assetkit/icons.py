"""Icons from Debian's bootstrap-icons package."""
import re
from pathlib import Path

from . import pvr, svg

FOLDER = Path("/usr/share/bootstrap-icons/svg")
GRID = 16


def element(glyph, color="#ffffff", x=0, y=0, size=GRID):
    """The glyph as an SVG element that fills a square, to be part of a larger drawing."""
    body = re.search(r"<svg[^>]*>(.*)</svg>", (FOLDER / f"{glyph}.svg").read_text(), re.DOTALL)[1]
    return f'<g fill="{color}" color="{color}" transform="translate({x} {y}) scale({size / GRID})">{body}</g>'


def render(glyph, color="#ffffff", size=128, margin=0.125, rotation=0):
    """RGBA bytes of the glyph on a transparent square. `margin` is a share of the side; `rotation` turns clockwise."""
    inset = size * margin
    return svg.render(f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}">'
                      f'<g transform="rotate({rotation} {size / 2} {size / 2})">'
                      f'{element(glyph, color, inset, inset, size - 2 * inset)}</g></svg>')


def write_list(listing, folder):
    """Writes a texture for each line `name.pvr glyph [color=#rrggbb] [size=N] [margin=F] [rotation=DEGREES]`."""
    parsers = {"color": str, "size": int, "margin": float, "rotation": float}
    for number, line in enumerate(listing.read_text().splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        try:
            name, glyph, *options = line.split()
            settings = {key: parsers[key](value) for key, value in (option.split("=") for option in options)}
            pvr.write(folder / name, render(glyph, **settings))
        except (ValueError, KeyError, FileNotFoundError) as error:
            raise ValueError(f"{listing}:{number}: {error!r}") from None
