"""The tutorials of the Help menu, one for each of its topics: each a presentation of one narration, the narrator's
voice reading a few sentences of docs/user-guide.md, spoken by espeak-ng, with a thumbnail of its title.

The presentation itself is written by tevoran-training, which $TEVORAN_TRAINING_WRITER names, so that it has the form
that the system reads; the build names it, and without it there are no tutorials.
"""
import os
import re
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy.signal import resample_poly

from assetkit import ASSETS

GUIDE = ASSETS.parent / "docs" / "user-guide.md"
FONT = Path("/usr/share/fonts/truetype/lato/Lato-Semibold.ttf")
THUMBNAIL = (160, 90)
SPOKEN_RATE, VOICE_RATE = 22050, 12000
# 12000 / 22050 in lowest terms.
UP, DOWN = 80, 147

# file, title, the guide's section, which of its paragraphs, how many sentences, thumbnail colour; in the menu's order
TOPICS = [
    ("OculusControlTutorial.qzp", "Intro to Controls", "In a headset", 0, 3, "#28a4d4"),
    ("Transformation.qzp", "Transformation Tool", "Moving and aligning", 0, 1, "#3c8d5a"),
    ("CutplaneTool.qzp", "Cutting Plane Tool", "Cut planes", 0, 3, "#c24a4a"),
    ("VisualizationSetting.qzp", "Visualization Settings", "Tune the picture", 0, 4, "#8a5cc2"),
    ("ResumePlayback.qzp", "Watching Narrations", "Narrations", 1, 1, "#c2703c"),
    ("MeasureTool.qzp", "Measuring Tool", "Measuring", 0, 3, "#2f7f8f"),
    ("DecorateDataTool.qzp", "Decorate Data Tool", "Decorator", 0, 2, "#b8862b"),
    ("StudioTool.qzp", "Studio Tool", "Studio camera", 0, 2, "#5a6cc2"),
    ("CameraTool.qzp", "Camera Tool", "Camera", 0, 2, "#4f8a3c"),
    ("LabelTool.qzp", "Label Tool", "Labels", 0, 3, "#a8507e"),
    ("NarrationTool.qzp", "Narration Tool", "Narrations", 0, 3, "#c25a2b"),
    ("RayCasterTool.qzp", "Raycaster Tool", "Ray caster", 0, 3, "#6b6b6b"),
]


def paragraphs(section):
    """The paragraphs of prose under a heading of the guide, without pictures or tables."""
    lines = GUIDE.read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if re.fullmatch(rf"#+ {re.escape(section)}", line))
    body = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        body.append(line)
    found = [" ".join(block.split()) for block in "\n".join(body).split("\n\n")]
    return [text for text in found if text and not text.startswith(("!", "|"))]


def spoken(markdown):
    """What a reader says of it: no emphasis, and links by their text."""
    text = re.sub(r"\[([^]]*)\]\([^)]*\)", r"\1", markdown)
    return text.replace("**", "").replace("`", "")


def sentences(section, paragraph, count):
    text = spoken(paragraphs(section)[paragraph])
    return " ".join(re.split(r"(?<=[.;!?])\s+(?=[A-Z])", text)[:count])


def voice(text, folder):
    """espeak-ng's reading at the recording's 12000 Hz, as mono 16-bit samples."""
    spoken_file = folder / "spoken.wav"
    subprocess.run(["espeak-ng", "-v", "en", "-w", str(spoken_file), text], check=True)
    with wave.open(str(spoken_file)) as spoken_wave:
        if spoken_wave.getframerate() != SPOKEN_RATE or spoken_wave.getnchannels() != 1:
            sys.exit(f"espeak-ng spoke at {spoken_wave.getframerate()} Hz in {spoken_wave.getnchannels()} channels")
        samples = np.frombuffer(spoken_wave.readframes(spoken_wave.getnframes()), "<i2").astype(np.float64)
    resampled = resample_poly(samples, UP, DOWN)
    return np.clip(np.round(resampled), -32768, 32767).astype("<i2").tobytes()


def thumbnail(title, colour):
    picture = Image.new("RGB", THUMBNAIL, colour)
    draw = ImageDraw.Draw(picture)
    font = ImageFont.truetype(str(FONT), 17)
    words = title.split()
    lines = [" ".join(words[:len(words) // 2 + 1]), " ".join(words[len(words) // 2 + 1:])] if len(words) > 2 else words
    draw.multiline_text((THUMBNAIL[0] / 2, THUMBNAIL[1] / 2), "\n".join(lines), font=font, fill="white", anchor="mm",
                        align="center", spacing=4)
    return picture


def main(output):
    writer = os.environ.get("TEVORAN_TRAINING_WRITER")
    if not writer:
        # Staged by hand, outside the build.
        print("training.py: no tutorials, as TEVORAN_TRAINING_WRITER names no tevoran-training", file=sys.stderr)
        return
    (output / "training").mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        for file, title, section, paragraph, count, colour in TOPICS:
            (scratch / "voice.pcm").write_bytes(voice(sentences(section, paragraph, count), scratch))
            thumbnail(title, colour).save(scratch / "thumbnail.png")
            subprocess.run([writer, str(output / "training" / file), title, str(scratch / "voice.pcm"),
                            str(scratch / "thumbnail.png")], check=True)


if __name__ == "__main__":
    main(Path(sys.argv[1]))
