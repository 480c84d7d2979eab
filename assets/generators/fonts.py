"""Takes the files that fonts/fonts.xml names from Debian's font packages."""
import re
from pathlib import Path

from assetkit import ASSETS, copy

FOLDERS = [Path("/usr/share/fonts/truetype/lato"), Path("/usr/share/fonts/truetype/dejavu")]

for name in re.findall(r'value="([^"]+\.ttf)"', (ASSETS / "fonts/fonts.xml").read_text()):
    copy(next((folder / name for folder in FOLDERS if (folder / name).exists()), name), f"fonts/{name}")
