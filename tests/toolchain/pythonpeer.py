"""A user of a session, written from docs/protocol.md alone: joins the server on this machine and watches the shared
values until each field holds the bytes it is given, acknowledging each snapshot as a client does. With --image it
also opens its slot's stream and waits for the shared image, which it writes into FOLDER under its own name.
Usage: pythonpeer.py PORT [--image FOLDER] OFFSET:HEX...

Exits 0 once every field is as given and the image, if asked for, is written; 1 with what it last saw after 50 seconds."""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "multiplayer"))
import session_test as protocol  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("port", type=int)
arguments.add_argument("--image", type=Path)
arguments.add_argument("fields", nargs="*")
arguments = arguments.parse_args()
fields = [(int(at), bytes.fromhex(wanted)) for at, wanted in (f.split(":") for f in arguments.fields)]

protocol.SERVER = ("127.0.0.1", arguments.port)
peer = protocol.PythonClient()
peer.send(kind=protocol.KEEP_ALIVE)
stream, image = None, None
seen, deadline = [], time.monotonic() + 50
while time.monotonic() < deadline:
    slot, _, values, _ = peer.receive_snapshot()
    if arguments.image and not stream:
        stream = protocol.Stream(slot)
    while stream and not image and (entry := stream.receive(0)):
        name, pixels = protocol.read_image_entry(entry)
        if name:
            image = arguments.image / Path(name.decode()).name
            image.write_bytes(pixels)
    seen = [values[at : at + len(wanted)] for at, wanted in fields]
    if all(found == wanted for found, (_, wanted) in zip(seen, fields)) and bool(image) == bool(arguments.image):
        print("seen", image or "")
        sys.exit(0)
    peer.send()
print("last seen", [found.hex() for found in seen], "image", image)
sys.exit(1)
