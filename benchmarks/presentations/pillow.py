"""Decodes every PNG of a folder with Pillow, as the slide preview reads its slides; prints the seconds that took.
Usage: pillow.py FOLDER."""
import sys
import time
from pathlib import Path

from PIL import Image

files = sorted(Path(sys.argv[1]).glob("*.png"))
start = time.perf_counter()
for file in files:
    with Image.open(file) as picture:
        picture.load()
print(time.perf_counter() - start)
