"""Whole sessions between processes, and with a peer written here from docs/protocol.md alone.

Each run has a network namespace of its own, so that fixed ports and broadcasts reach nobody else.
"""

import hashlib
import json
import os
import random
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVER_PORT, RELAY_PORT, FIRST_SLOT_PORT = 8080, 8081, 27028
SERVER = ("127.0.0.1", SERVER_PORT)
KEEP_ALIVE, DISCOVERY_REQUEST, DISCOVERY_REPLY, SNAPSHOT, UPDATE = range(100, 105)
SUPPLEMENTAL_IMAGE, MAX_MESSAGE = 700, 256 << 20
SHADER_VARIANT, MESH_TRANSFORM, MAX_BODY = 206, 519, 1366
IMAGES, IMAGE_BYTES = 50, 32 << 20
HEADER = struct.Struct("<4sIIIBBQIHH")
PROCESSOR_HASH = b"2bf494cb0052d9ca8822f4ea965ee718dfd0819fea902dee7acc5b8838c8c7cb"
NOBODY = 65534


def words(*values):
    return struct.pack(f"<{len(values)}I", *values)


def string(data):
    return words(len(data)) + data


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()


def datagram(kind, body=b"", sequence=0, ack=0, slots=0, group=(0, 1)):
    return HEADER.pack(b"qz01", sequence, ack, 0, kind, 0, int(time.time()), slots, *group) + body


def drawing_point(record, slot):
    """A user's node in the DrawingPoints section of a state-buffer record: 32 nodes of 50 bytes after a count."""
    start = 256 + struct.unpack_from("<30Q", record, 8)[27] + 4 + 50 * slot
    return record[start : start + 50]


def message(entry):
    """An entry as a TCP message: its size, counting itself, and the entry."""
    return struct.pack("<Q", 8 + len(entry)) + entry


def image_entry(name, pixels):
    return words(SUPPLEMENTAL_IMAGE) + string(name) + struct.pack("<Q", len(pixels)) + pixels


def image_message(name, pixels):
    return message(image_entry(name, pixels))


def read_image_entry(entry):
    """The name and the bytes of an image entry."""
    kind, length = struct.unpack_from("<II", entry)
    (size,) = struct.unpack_from("<Q", entry, 8 + length)
    pixels = entry[16 + length :]
    if kind != SUPPLEMENTAL_IMAGE or len(pixels) != size:
        raise ValueError(f"not an image entry: type {kind}, {len(pixels)} bytes for {size}")
    return entry[8 : 8 + length], pixels


def apply_delta(old, script):
    if script[0] == 0x0A:
        return script[1:]
    new, at, position = b"", 1, 0
    while at < len(script):
        operation, width = script[at] & 3, script[at] >> 2
        length = int.from_bytes(script[at + 1 : at + 1 + width], "big") if width else 1
        at += 1 + width
        if operation == 3:
            new += script[at : at + length]
            at += length
        else:
            new += old[position : position + length] if operation == 1 else b""
            position += length
    return new


def mutate(data, rng):
    data = bytearray(data[: rng.randrange(1, len(data) + 1)] if rng.random() < 0.3 else data)
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(min(len(data), rng.choice([64, 400, 1400])))
        data[at : at + 4] = rng.choice([rng.randbytes(4), words(rng.randrange(40)), words(0xFFFFFFFF), words(1 << 30)])
    return bytes(data)


class PythonClient:
    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.settimeout(10)
        self.sequence, self.ack, self.groups, self.states = 0, 0, {}, {}

    def send(self, entries=b"", kind=UPDATE):
        self.socket.sendto(datagram(kind, entries, self.sequence, self.ack), SERVER)
        self.sequence += 1

    def receive_snapshot(self):
        """The slot, the base, the values and the state-buffer record of the next whole snapshot."""
        while True:
            data = self.socket.recv(2000)
            _, sequence, _, _, kind, _, _, _, index, size = HEADER.unpack_from(data)
            if kind != SNAPSHOT:
                continue
            slot, number = struct.unpack_from("<II", data, 34)
            group = self.groups.setdefault(number, {})
            group[index] = data[42:]
            if len(group) == size:
                break
        payload = b"".join(group[index] for index in range(size))
        base, length = struct.unpack_from("<II", payload)
        parts = payload[8 : 8 + length], payload[12 + length :]
        self.states[number] = tuple(map(apply_delta, self.states[base], parts)) if base else parts
        self.ack = sequence
        return slot, base, *self.states[number]


def send_grouped(peer, kind, payload):
    """One entry in as many datagrams as it needs, paced so that the server's socket does not overflow."""
    pieces = [payload[start : start + MAX_BODY - 4] for start in range(0, len(payload), MAX_BODY - 4)]
    for index, piece in enumerate(pieces):
        peer.socket.sendto(datagram(UPDATE, words(kind) + piece, peer.sequence, group=(index, len(pieces))), SERVER)
        if index % 64 == 63:
            time.sleep(0.002)
    peer.sequence += 1


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        (line,) = [line for line in status if line.startswith("VmRSS:")]
    return int(line.split()[1]) << 10


class Stream:
    """The TCP connection of a client's slot to the server, as whole entries; keep-alives are passed over."""

    def __init__(self, slot):
        self.socket = socket.create_connection((SERVER[0], FIRST_SLOT_PORT + slot), 10)
        self.received = bytearray()

    def send(self, entry):
        self.socket.sendall(message(entry))

    def send_while_receiving(self, entry):
        """Sends the entry, taking in whatever comes meanwhile, so that neither end waits for the other."""
        self.socket.setblocking(False)
        try:
            data = memoryview(message(entry))
            while data:
                readable, writable, _ = select.select([self.socket], [self.socket], [], 10)
                if readable and not self.receive_available():
                    raise ConnectionError("the server has closed the stream")
                if writable:
                    data = data[self.socket.send(data[: 1 << 20]) :]
        finally:
            self.socket.setblocking(True)

    def receive(self, timeout=10):
        """The next entry, or None if none is whole by the time out; 0 takes only what has come."""
        deadline = time.monotonic() + timeout
        while (entry := self.take()) is None:
            if not select.select([self.socket], [], [], max(0, deadline - time.monotonic()))[0]:
                return None
            if not self.receive_available():
                raise ConnectionError("the server has closed the stream")
        return entry

    def receive_available(self):
        """False once the server has closed the stream."""
        data = self.socket.recv(1 << 20)
        self.received += data
        return bool(data)

    def take(self):
        while len(self.received) >= 8:
            (size,) = struct.unpack_from("<Q", self.received)
            if size == 0:
                del self.received[:8]
                continue
            if not 12 <= size <= MAX_MESSAGE:
                raise ValueError(f"a message of {size} bytes")
            if len(self.received) < size:
                return None
            entry = bytes(self.received[8:size])
            del self.received[:size]
            return entry
        return None

    def close(self):
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class Relay(threading.Thread):
    """Carries UDP between clients and the server. It loses and delays datagrams, or adds damaged copies."""

    def __init__(self, loss=0.0, damage=0.0):
        super().__init__(daemon=True)
        self.loss, self.damage, self.damaged, self.running = loss, damage, 0, True
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind(("127.0.0.1", RELAY_PORT))
        self.start()

    def run(self):
        rng, backs, clients, held = random.Random(6), {}, {}, []
        while self.running:
            for source in select.select([self.front, *clients], [], [], 0.05)[0]:
                data, sender = source.recvfrom(2000)
                if source is self.front and sender not in backs:
                    backs[sender] = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    clients[backs[sender]] = sender
                way, target = (backs[sender], SERVER) if source is self.front else (self.front, clients[source])
                if rng.random() < self.damage:
                    way.sendto(mutate(data, rng), target)
                    self.damaged += 1
                if rng.random() >= self.loss:
                    held.append((way, data, target))
                while len(held) > (8 if self.loss else 0):
                    way, data, target = held.pop(rng.randrange(len(held)))
                    way.sendto(data, target)
        self.front.close()

    def stop(self):
        self.running = False
        self.join()


class Session(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy that an unprivileged account can reach, wherever the build folder is.
        folder = tempfile.TemporaryDirectory(dir="/tmp")
        cls.addClassCleanup(folder.cleanup)
        os.chmod(folder.name, 0o755)
        cls.program = shutil.copy(os.path.join(os.environ["TEVORAN_BUILD_DIR"], "bin", "session_peer"), folder.name)

    def start(self, port, *commands):
        user = NOBODY if os.environ["SESSION_TEST_NAMESPACE"] == "root" else None
        pipes = dict(stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        peer = subprocess.Popen([self.program, str(port)], user=user, **pipes)
        self.addCleanup(self.finish, peer)
        for command in commands:
            self.tell(peer, command)
        return peer

    def finish(self, peer):
        was_killed = peer.returncode == -9
        peer.communicate(timeout=30)
        self.assertTrue(was_killed or peer.returncode == 0, f"exit status {peer.returncode}")

    def serve(self):
        return self.start(SERVER_PORT, "serve lab")

    def join(self, slot, port=SERVER_PORT):
        client = self.start(port, "init", "connect 127.0.0.1")
        self.converge([client], slot=slot)
        return client

    def relay(self, **faults):
        relay = Relay(**faults)
        self.addCleanup(relay.stop)
        return relay

    def tell(self, peer, command):
        peer.stdin.write(command + "\n")
        for line in peer.stdout:
            if line.startswith("= "):
                return json.loads(line[2:])
        self.fail("the peer has died")

    def converge(self, peers, repeat=(), **expected):
        """Waits for the values, repeating the commands since lost updates are not resent. Returns the time taken."""
        start = time.monotonic()
        while True:
            for peer, command in repeat:
                self.tell(peer, command)
            time.sleep(0.1)
            found = [{key: report[key] for key in expected} for report in (self.tell(peer, "report") for peer in peers)]
            if found == [expected] * len(peers):
                return time.monotonic() - start
            self.assertLess(time.monotonic() - start, 40, f"{found} should be {expected}")


class Protocol(Session):
    def test_independent_peer_discovers_joins_and_follows_deltas(self):
        server = self.serve()
        peer = PythonClient()
        peer.socket.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        peer.socket.sendto(datagram(DISCOVERY_REQUEST), ("255.255.255.255", SERVER_PORT))
        reply = peer.socket.recv(2000)
        self.assertEqual((reply[16], reply[34:]), (DISCOVERY_REPLY, string(b"lab") + string(b"") + string(PROCESSOR_HASH)))
        self.assertEqual(self.tell(server, "report")["clients"], 0)

        peer.send(kind=KEEP_ALIVE)
        slot, base, values, record = peer.receive_snapshot()
        self.assertEqual((slot, base, len(values), len(record)), (1, 0, 8204, 2768))

        while not (base and values[6440:6444] == words(7)):
            peer.send(words(206, 7, 500) + string(b"brain") + words(218, 1, 11, 218, 2, 22))
            _, base, values, record = peer.receive_snapshot()
        self.assertEqual(values[6688:6696], words(11, 0), "only its own slot")
        self.assertEqual(record[256:265], string(b"brain"))

        newcomer = PythonClient()
        newcomer.send()
        number = max(newcomer.receive_snapshot() and newcomer.states)
        while number not in peer.states:
            _, base, _, _ = peer.receive_snapshot()
            peer.send()
        self.assertNotEqual(base, 0)
        self.assertEqual(peer.states[number], newcomer.states[number], "the deltas add up to the whole")

    def test_nodes_drawn_between_two_ticks_reach_the_snapshots_one_by_one(self):
        self.serve()
        peer = PythonClient()
        peer.send(kind=KEEP_ALIVE)
        slot = peer.receive_snapshot()[0]
        nodes = [struct.pack("<10fHii", x, 2, 3, 0, 0, 1, 255, 0, 15, 0.5, 4, 1, 1) for x in range(1, 6)]
        peer.send(b"".join(words(526, slot) + node for node in nodes[:3]))
        peer.send(b"".join(words(526, slot) + node for node in nodes[3:]))

        seen = []
        for _ in range(40):
            node = drawing_point(peer.receive_snapshot()[3], slot)
            if node != bytes(50):
                seen.append(node)
            peer.send()
        self.assertEqual(seen, nodes, "each node in one snapshot, in order")

    def test_independent_peer_shares_images_over_its_slots_stream(self):
        self.serve()
        peer = PythonClient()
        peer.send(kind=KEEP_ALIVE)
        stream = Stream(peer.receive_snapshot()[0])
        self.addCleanup(stream.close)
        client = self.join(2)
        peer.send(kind=KEEP_ALIVE)

        self.tell(client, "image mine")
        self.assertEqual(read_image_entry(stream.receive()), (digest("mine").encode(), b"mine"))

        # Larger than a chunk, from this side, and back to every user: its sender too.
        pixels = random.Random(5).randbytes(100_000)
        stream.send(image_entry(b"theirs.png", pixels))
        self.converge([client], image=hashlib.sha256(pixels).hexdigest())
        self.assertEqual(read_image_entry(stream.receive()), (b"theirs.png", pixels))

        # Another picture under the same name, as the room's TV always shows, goes out too.
        again = pixels[::-1]
        stream.send(image_entry(b"theirs.png", again))
        self.converge([client], image=hashlib.sha256(again).hexdigest())
        self.assertEqual(read_image_entry(stream.receive()), (b"theirs.png", again))

        newcomer = PythonClient()
        newcomer.send(kind=KEEP_ALIVE)
        with Stream(newcomer.receive_snapshot()[0]) as late:
            self.assertEqual(read_image_entry(late.receive()), (b"theirs.png", again), "the image so far")

    def test_a_slot_that_never_reads_its_stream_is_owed_only_the_newest_images(self):
        server = self.serve()
        idle = PythonClient()
        idle.send(kind=KEEP_ALIVE)
        unread = socket.socket()
        self.addCleanup(unread.close)
        unread.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        unread.connect((SERVER[0], FIRST_SLOT_PORT + idle.receive_snapshot()[0]))
        sender = PythonClient()
        sender.send(kind=KEEP_ALIVE)
        stream = Stream(sender.receive_snapshot()[0])
        self.addCleanup(stream.close)
        self.tell(server, "report")
        before = resident_bytes(server.pid)

        # Each image comes back to its sender too, once it has gone out to every slot.
        pixels = bytearray(random.Random(7).randbytes(IMAGE_BYTES))
        for number in range(IMAGES):
            pixels[0] = number
            name = b"slide%d.png" % number
            stream.send_while_receiving(image_entry(name, pixels))
            while (entry := stream.receive()) is not None and read_image_entry(entry)[0] != name:
                pass
            self.assertIsNotNone(entry, "the image does not come back")
            idle.send(kind=KEEP_ALIVE)
            sender.send(kind=KEEP_ALIVE)
        # Each image held for the slot would take as much again; half of them is far beyond what the server needs.
        self.assertLess(resident_bytes(server.pid) - before, IMAGES // 2 * IMAGE_BYTES)

    def test_entry_that_would_make_the_state_too_large_to_send_is_refused(self):
        self.serve()
        client = self.join(1)
        peer = PythonClient()
        mesh = lambda letter: string(letter * 4_500_000) + struct.pack("<16f", *[2.0] * 16)
        send_grouped(peer, MESH_TRANSFORM, mesh(b"a"))
        self.converge([client], meshes=1)

        # Sent more than once, so that a datagram lost on the way cannot make the test pass.
        for _ in range(3):
            send_grouped(peer, MESH_TRANSFORM, mesh(b"b"))
        start = time.monotonic()
        while self.tell(client, "report")["variant"] != 7:
            self.assertLess(time.monotonic() - start, 20, "the client no longer follows the state")
            peer.send(words(SHADER_VARIANT, 7))
            time.sleep(0.1)
        self.assertEqual(self.tell(client, "report")["meshes"], 1)

    def test_client_discovers_by_broadcast(self):
        self.serve()
        self.converge([self.start(SERVER_PORT, "init", "discover")], servers=1, state=1)

    def test_server_takes_31_clients_and_no_second_server(self):
        server = self.serve()
        self.assertFalse(self.tell(self.serve(), "report")["running"])
        peers = [PythonClient() for _ in range(33)]
        for peer in peers:
            peer.send()
        self.assertEqual(peers[30].receive_snapshot()[0], 31)
        self.assertEqual(self.tell(server, "report")["clients"], 31)

    def test_slot_port_serves_only_its_client(self):
        self.serve()
        client = self.join(1)
        for source, slot in ("127.0.0.2", 1), ("127.0.0.1", 2):
            with socket.create_connection(("127.0.0.1", FIRST_SLOT_PORT + slot), 10, (source, 0)) as stranger:
                self.assertEqual(stranger.recv(1), b"")
        self.converge([client], [(client, "image mine")], image=digest("mine"))


class LossyNetwork(Session):
    def test_clients_converge(self):
        self.serve()
        self.relay(loss=0.1)
        first, second = both = [self.join(1, RELAY_PORT), self.join(2, RELAY_PORT)]

        uniforms, image = random.Random(1).randbytes(2500).hex(), random.Random(2).randbytes(50000).hex()
        self.converge(both, [(first, "uniforms " + uniforms), (second, "variant 3")], uniforms=digest(uniforms), variant=3)
        self.tell(second, "image " + image)
        self.converge(both, image=digest(image))
        self.converge([self.join(3, RELAY_PORT)], image=digest(image), uniforms=digest(uniforms), tcpWarning=0)

        self.converge(both, [(first, "presenter 1")], presenter=1)
        for round in range(5):
            self.converge([first], [(second, "variant 9"), (second, f"name Ada{round}")], name2=digest(f"Ada{round}"))
            self.assertEqual(self.tell(first, "report")["variant"], 3)
        self.converge(both, [(first, "variant 4")], variant=4)


class Timeouts(Session):
    def test_silence_ends_a_client_and_a_server(self):
        server = self.serve()
        first, second = self.join(1), self.join(2)
        self.converge([second], [(first, "presenter 1")], presenter=1, slots=0b110)

        first.kill()
        first.wait()
        self.assertGreater(self.converge([second], slots=0b100, presenter=0), 9)
        third = self.join(1)

        server.kill()
        server.wait()
        self.assertGreater(self.converge([second, third], state=0, slot=-1), 4)

        server = self.serve()
        for command in "stop", "serve again":
            self.tell(server, command)
        for command in "init", "connect 127.0.0.1":
            self.tell(second, command)
        self.converge([second], [(second, "image slide")], slot=1, tcpWarning=0, image=digest("slide"))


class HostileInput(Session):
    def send_damaged_messages(self, connect, rng):
        for _ in range(150):
            with connect() as stream:
                stream.sendall(b"".join(mutate(image_message(b"name", b"x" * 200), rng) for _ in range(3)))

    def test_session_outlives_damaged_datagrams_and_messages(self):
        self.serve()
        relay = self.relay()
        first, second = both = [self.join(1, RELAY_PORT), self.join(2, RELAY_PORT)]
        vandal, rng = PythonClient(), random.Random(3)
        vandal.send()
        slot = vandal.receive_snapshot()[0]

        relay.damage = 0.5
        for round in range(40):
            self.tell(first, "uniforms " + "u" * 100 * round)
            for kind in *range(200, 267), 400, *range(500, 530), 700:
                vandal.send(mutate(words(kind, *(rng.choice([0, 1, 2, slot]) for _ in range(40))), rng))
            time.sleep(0.1)
        self.send_damaged_messages(lambda: socket.create_connection(("127.0.0.1", FIRST_SLOT_PORT + slot)), rng)
        relay.damage = 0
        self.assertGreater(relay.damaged, 500)

        vandal.send(words(231) + bytes(2))
        release = [(first, "presenter 0"), (second, "presenter 0")]
        self.converge(both, release + [(first, "variant 12"), (first, "uniforms sane")], variant=12, uniforms=digest("sane"))
        self.converge(both, [(second, "image sane")], image=digest("sane"), state=2)

    def test_client_outlives_a_damaged_stream_and_ignores_strangers(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp, socket.create_server(("", FIRST_SLOT_PORT + 5)) as tcp:
            udp.bind(SERVER)
            tcp.settimeout(10)
            client = self.start(SERVER_PORT, "init", "connect 127.0.0.1")
            address = udp.recvfrom(2000)[1]
            rng = random.Random(4)
            for _ in range(8):
                for slot in 0, 32, 5:
                    udp.sendto(datagram(SNAPSHOT, words(slot, 1), slots=0b100000), address)
                with tcp.accept()[0] as stream:
                    stream.sendall(b"".join(mutate(image_message(b"name", b"x" * 20), rng) for _ in range(20)))

            with tcp.accept()[0] as stream, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as stranger:
                stranger.bind(("127.0.0.2", 0))
                stranger.sendto(datagram(KEEP_ALIVE, slots=0xFF), address)
                stream.sendall(image_message(b"slide", b"sane"))
                self.converge([client], image=digest("sane"), slot=5, slots=0b100000)


if __name__ == "__main__":
    if "SESSION_TEST_NAMESPACE" not in os.environ:
        is_root = os.geteuid() == 0 and subprocess.run(["unshare", "-n", "true"]).returncode == 0
        unshare = ["unshare", "-n" if is_root else "-rn"]
        if subprocess.run(unshare + ["true"]).returncode != 0:
            print("Skipped: this system gives no network namespaces.")
            sys.exit(77)
        os.environ["SESSION_TEST_NAMESPACE"] = "root" if is_root else "user"
        os.execvp("unshare", unshare + [sys.executable] + sys.argv)

    os.environ["PATH"] += ":/usr/sbin:/sbin"
    subprocess.run(["ip", "-batch", "-"], input=b"link set lo up\nroute add default dev lo\n", check=True)
    unittest.main(warnings="ignore")
