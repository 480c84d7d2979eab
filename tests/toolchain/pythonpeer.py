"""A user of a session, written from docs/protocol.md alone: joins the server on this machine and watches the shared
values until each field holds the bytes it is given, acknowledging each snapshot as a client does. With --image it
also opens its slot's stream and waits for the shared image, which it writes into FOLDER under its own name. With
--meshes it decodes the meshes' own transforms from the state-buffer record, which must come to name exactly the
meshes listed, each with its 16 floats within 1e-5: NAME=MATRIX, separated by commas, with the name's bytes and the
floats' bytes in hex. Each --send is a user entry for its own slot, of that type and with that element, that goes
with every update.
Usage: pythonpeer.py PORT [--image FOLDER] [--meshes NAME=MATRIX,...] [--send TYPE:HEX]... OFFSET:HEX...

Exits 0 once every field is as given, the image, if asked for, is written and the meshes, if asked for, are as given;
1 with what it last saw after 50 seconds. Watching nothing, it sends until it is stopped."""

import argparse
import struct
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "multiplayer"))
import session_test as protocol  # noqa: E402

MESH_TRANSFORMS = 20
RECORD_START = 8 + 8 * 30 + 8
MATRIX = struct.Struct("<16f")
TOLERANCE = 1e-5


def parse_meshes(listing):
    meshes = {}
    for item in filter(None, listing.split(",")):
        name, matrix = item.split("=")
        meshes[bytes.fromhex(name).decode()] = MATRIX.unpack(bytes.fromhex(matrix))
    return meshes


def mesh_transforms(record):
    """The map of the section: an i32 count, and for each a string and a matrix of 16 floats."""
    at = RECORD_START + struct.unpack_from("<30Q", record, 8)[MESH_TRANSFORMS]
    (count,) = struct.unpack_from("<i", record, at)
    at += 4
    meshes = {}
    for _ in range(count):
        (length,) = struct.unpack_from("<i", record, at)
        name = record[at + 4 : at + 4 + length].decode()
        at += 4 + length
        meshes[name] = MATRIX.unpack_from(record, at)
        at += MATRIX.size
    return meshes


def same_meshes(found, wanted):
    return found.keys() == wanted.keys() and all(
        abs(a - b) <= TOLERANCE for name in wanted for a, b in zip(found[name], wanted[name])
    )


arguments = argparse.ArgumentParser()
arguments.add_argument("port", type=int)
arguments.add_argument("--image", type=Path)
arguments.add_argument("--meshes", type=parse_meshes)
arguments.add_argument("--send", action="append", default=[])
arguments.add_argument("fields", nargs="*")
arguments = arguments.parse_args()
fields = [(int(at), bytes.fromhex(wanted)) for at, wanted in (f.split(":") for f in arguments.fields)]
sends = [(int(kind), bytes.fromhex(element)) for kind, element in (s.split(":") for s in arguments.send)]
watches = fields or arguments.image or arguments.meshes is not None

protocol.SERVER = ("127.0.0.1", arguments.port)
peer = protocol.PythonClient()
peer.send(kind=protocol.KEEP_ALIVE)
stream, image = None, None
seen, meshes, deadline = [], None, time.monotonic() + 50
while time.monotonic() < deadline:
    slot, _, values, record = peer.receive_snapshot()
    if arguments.image and not stream:
        stream = protocol.Stream(slot)
    while stream and not image and (entry := stream.receive(0)):
        name, pixels = protocol.read_image_entry(entry)
        if name:
            image = arguments.image / Path(name.decode()).name
            image.write_bytes(pixels)
    seen = [values[at : at + len(wanted)] for at, wanted in fields]
    meshes = mesh_transforms(record) if arguments.meshes is not None else None
    fields_hold = all(found == wanted for found, (_, wanted) in zip(seen, fields))
    meshes_hold = arguments.meshes is None or same_meshes(meshes, arguments.meshes)
    if watches and fields_hold and meshes_hold and bool(image) == bool(arguments.image):
        print("seen", image or "")
        sys.exit(0)
    peer.send(b"".join(protocol.words(kind, slot) + element for kind, element in sends))
print("last seen", [found.hex() for found in seen], "image", image, "meshes", meshes)
sys.exit(1)
