"""A user of a session, written from docs/protocol.md alone: joins the server on this machine and watches the shared
values until each field holds the bytes it is given, acknowledging each snapshot as a client does.
Usage: pythonpeer.py PORT OFFSET:HEX...

Exits 0 once every field is as given, and 1 with what it last saw after 50 seconds."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "multiplayer"))
import session_test as protocol  # noqa: E402

port, fields = int(sys.argv[1]), [(int(at), bytes.fromhex(wanted)) for at, wanted in (f.split(":") for f in sys.argv[2:])]
protocol.SERVER = ("127.0.0.1", port)
peer = protocol.PythonClient()
peer.send(kind=protocol.KEEP_ALIVE)
seen, deadline = [], time.monotonic() + 50
while time.monotonic() < deadline:
    _, _, values, _ = peer.receive_snapshot()
    seen = [values[at : at + len(wanted)] for at, wanted in fields]
    if all(found == wanted for found, (_, wanted) in zip(seen, fields)):
        print("seen")
        sys.exit(0)
    peer.send()
print("last seen", [found.hex() for found in seen])
sys.exit(1)
