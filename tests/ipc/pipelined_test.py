"""Senders that send many commands at once and leave after the first answer, as a careless script does."""
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

PROGRAM = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "tevoran"
SOCKET = Path(os.environ["XDG_RUNTIME_DIR"]) / "Tevoran"
OPEN, REFRESH, CONFETTI, MESSAGE = 0, 4, 7, 8
END_MARKER = b"\t\0"
SENDERS = 50
AT_ONCE = 5


class Peer:
    """One connection that speaks nng's pair protocol over its IPC transport: an 8-byte greeting each way, then
    messages, each a 0x01 byte, a big-endian u64 length and the body."""

    GREETING = b"\0SP\0" + struct.pack(">HH", 0x10, 0)

    def __init__(self):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.settimeout(10)
        self.socket.connect(str(SOCKET))

    def close(self):
        self.socket.close()

    def send(self, commands):
        """Greets and sends every command in one write."""
        frames = b""
        for command, text in commands:
            body = struct.pack("<I", command) + text.encode() + b"\0"
            frames += b"\1" + struct.pack(">Q", len(body)) + body
        self.socket.sendall(self.GREETING + frames)

    def answers(self):
        """The messages that arrive, up to the end marker, or None if the instance turned the connection away."""
        if self.read(8) is None:
            return None
        answers = []
        while (head := self.read(9)) is not None:
            body = self.read(struct.unpack(">Q", head[1:])[0])
            if body is None:
                break
            answers.append(body)
            if body == END_MARKER:
                return answers
        return None

    def read(self, count):
        data = b""
        while len(data) < count:
            try:
                chunk = self.socket.recv(count - len(data))
            except (ConnectionResetError, TimeoutError):
                return None
            if not chunk:
                return None
            data += chunk
        return data


def ask(commands, deadline):
    """The answers to the first command, from a connection that the instance takes; the others are dropped unread.
    The instance turns a connection away while it holds as many as it takes, those of senders that left before it read
    all they sent among them, and one that is not answered in 10 s is given up."""
    while time.monotonic() < deadline:
        peer = Peer()
        try:
            peer.send(commands)
            answers = peer.answers()
        except ConnectionError:
            answers = None
        finally:
            peer.close()
        if answers is not None:
            return answers
        time.sleep(0.02)
    raise AssertionError("the instance turns every sender away")


def count_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


class PipelinedSenders(unittest.TestCase):
    def setUp(self):
        # Left by the instance that the last test killed.
        SOCKET.unlink(missing_ok=True)
        with open(Path.cwd() / "instance-output.txt", "wb") as output:
            self.instance = subprocess.Popen([PROGRAM, "view"], stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while not SOCKET.is_socket():
            self.assertIsNone(self.instance.poll(), "the instance ended")
            self.assertLess(time.monotonic(), deadline, "the instance does not listen")
            time.sleep(0.1)

    def tearDown(self):
        if self.instance.poll() is None:
            self.instance.kill()
            self.instance.wait(60)

    @staticmethod
    def send_pipelined(names, deadline, wrong):
        """Each sender names itself in every other command, so that an answer meant for another one shows."""
        others = [(CONFETTI, "1"), (MESSAGE, "hello"), (REFRESH, "")]
        try:
            for name in names:
                commands = [(OPEN, name) if i % 2 == 0 else random.choice(others)
                            for i in range(random.randint(2, 20))]
                answers = ask(commands, deadline)
                if answers != [f"No project named {name} was found.\0".encode(), END_MARKER]:
                    wrong.append((name, answers))
        except AssertionError as error:
            wrong.append(str(error))

    def test_serves_every_sender_alone_and_still_ends(self):
        before = count_descriptors(self.instance.pid)
        names = [f"peer{number}" for number in range(SENDERS)]
        deadline = time.monotonic() + 180
        wrong = []
        threads = [threading.Thread(target=self.send_pipelined, args=(names[i::AT_ONCE], deadline, wrong))
                   for i in range(AT_ONCE)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(wrong, [], "senders that got what they did not ask for")

        answers = ask([(REFRESH, "")], time.monotonic() + 60)
        self.assertEqual(answers, [b"Refreshed project and presentation list.\0", END_MARKER])

        deadline = time.monotonic() + 30
        while count_descriptors(self.instance.pid) > before + 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertLessEqual(count_descriptors(self.instance.pid), before + 2, "connections that are gone are kept")

        self.instance.send_signal(signal.SIGTERM)
        try:
            self.assertEqual(self.instance.wait(60), 0)
        except subprocess.TimeoutExpired:
            self.fail("SIGTERM does not end the instance")


    def other_processes(self, script, count, *arguments):
        """Peers in processes of their own, each running `script` with the socket, the greeting in hex and
        `arguments`; they wait for their standard input to close, and so leave together. `ready()` in a script tells
        `wait_until_ready`."""
        prelude = ("import socket, sys\n"
                   "def peer():\n"
                   "    s = socket.socket(socket.AF_UNIX)\n"
                   "    s.connect(sys.argv[1])\n"
                   "    return s\n"
                   "def read(s, count):\n"
                   "    data = b''\n"
                   "    while len(data) < count and (chunk := s.recv(count - len(data))):\n"
                   "        data += chunk\n"
                   "    return data\n"
                   "def ready():\n"
                   "    print('ready', flush=True)\n"
                   "greeting = bytes.fromhex(sys.argv[2])\n")
        return [subprocess.Popen([sys.executable, "-c", prelude + script, str(SOCKET), Peer.GREETING.hex(), *arguments],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE) for _ in range(count)]

    def wait_until_ready(self, processes):
        for process in processes:
            self.assertEqual(process.stdout.readline(), b"ready\n", "a peer ended before it was ready")

    @staticmethod
    def leave(processes):
        for process in processes:
            process.stdin.close()
        for process in processes:
            process.wait(60)
            process.stdout.close()

    def assert_served(self):
        self.assertEqual(ask([(REFRESH, "")], time.monotonic() + 60),
                         [b"Refreshed project and presentation list.\0", END_MARKER])

    def test_serves_senders_after_connections_that_never_greet(self):
        before = count_descriptors(self.instance.pid)
        script = ("for _ in range(int(sys.argv[4])):\n"
                  "    s = peer()\n"
                  "    s.sendall(greeting[:int(sys.argv[3])])\n"
                  "    s.close()\n")
        for greeted, connections in ((0, 1), (8, 1), (0, 1000), (8, 300), (3, 300)):
            with self.subTest(greeted=greeted, connections=connections):
                self.leave(self.other_processes(script, 1, str(greeted), str(connections)))
                self.assert_served()
        deadline = time.monotonic() + 30
        while count_descriptors(self.instance.pid) > before + 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertLessEqual(count_descriptors(self.instance.pid), before + 2, "connections that are gone are kept")

    def test_a_process_holds_few_connections(self):
        before = count_descriptors(self.instance.pid)
        # The instance closes those beyond its bound at once.
        script = ("peers = [peer() for _ in range(40)]\n"
                  "for s in peers[::2]:\n"
                  "    try:\n"
                  "        s.sendall(greeting)\n"
                  "    except ConnectionError:\n"
                  "        pass\n"
                  "ready()\n"
                  "sys.stdin.read()\n")
        hog = self.other_processes(script, 1)
        # The instance takes connections in the order they came, so it has taken the hog's before it serves.
        self.wait_until_ready(hog)
        self.assert_served()
        self.assertLessEqual(count_descriptors(self.instance.pid), before + 8 + 2)
        self.leave(hog)

    def test_outlives_pipelined_senders_that_leave_at_once(self):
        body = struct.pack("<I", OPEN) + b"nobody\0"
        frames = (b"\1" + struct.pack(">Q", len(body)) + body) * 5
        # Each sender leaves after its first answer, with the rest of its commands still to be served. Until the
        # instance has read what the senders before left, their connections count, so it may turn one away.
        script = ("while True:\n"
                  "    s = peer()\n"
                  "    try:\n"
                  "        s.sendall(greeting + bytes.fromhex(sys.argv[3]))\n"
                  "        if read(s, 8) == greeting:\n"
                  "            break\n"
                  "    except ConnectionError:\n"
                  "        pass\n"
                  "    s.close()\n"
                  "head = read(s, 9)\n"
                  "read(s, int.from_bytes(head[1:], 'big'))\n"
                  "ready()\n"
                  "sys.stdin.read()\n")
        for _ in range(5):
            senders = self.other_processes(script, 50, frames.hex())
            self.wait_until_ready(senders)
            self.leave(senders)
            self.assertIsNone(self.instance.poll(), "the instance ended")
        self.assert_served()


if __name__ == "__main__":
    unittest.main()
