"""A running instance, sent launch links over its socket by a client of Python's own, as another program would."""
import os
import signal
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support" / "services"))
import backend  # noqa: E402
import secretsweep  # noqa: E402

PROGRAM = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "tevoran"
LINKS = Path(os.environ["XDG_RUNTIME_DIR"]) / "Tevoran_DDE"
ACKNOWLEDGED = b"\x01"


class LaunchLinks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.backend_folder = Path.cwd() / "backend"
        cls.backend, bases = backend.start(cls.backend_folder)
        backend.write_settings({"backendURL": bases["http"] + "/rooms"})
        # Kept below the test's folder, for the secrets sweep at the end.
        with open(Path.cwd() / "instance-stderr.txt", "wb") as standard_error:
            cls.instance = subprocess.Popen([PROGRAM, "view"], stdout=subprocess.DEVNULL, stderr=standard_error)
        deadline = time.monotonic() + 60
        while not LINKS.is_socket():
            assert cls.instance.poll() is None and time.monotonic() < deadline, "the instance takes no links"
            time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        cls.instance.send_signal(signal.SIGINT)
        cls.instance.wait(60)
        cls.backend.terminate()
        cls.backend.wait(60)
        finds = secretsweep.sweep([Path.cwd(), Path(os.environ["TMPDIR"])])
        assert not finds, f"secrets where they must not be: {finds}"

    def connect(self, service, topic):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(30)
        client.connect(str(LINKS))
        client.sendall(service + b"\0" + topic + b"\0")
        self.addCleanup(client.close)
        return client

    def test_the_link_socket_is_the_users_alone(self):
        self.assertEqual(LINKS.stat().st_mode & 0o777, 0o600)

    def test_each_text_is_acknowledged_and_a_code_looked_up_at_the_rooms(self):
        client = self.connect(b"Tevoran", b"Tevoran_DDE")
        client.sendall(b"join::AB12CD\0")
        self.assertEqual(client.recv(1), ACKNOWLEDGED)
        client.sendall(b"open::exhibra::some/entry\0")
        self.assertEqual(client.recv(1), ACKNOWLEDGED)
        deadline = time.monotonic() + 30
        while not [r for r in backend.read_journal(self.backend_folder) if r["operation"] == "findPrivateInstance"]:
            self.assertLess(time.monotonic(), deadline, "the code was never looked up")
            time.sleep(0.1)
        lookups = [r["target"] for r in backend.read_journal(self.backend_folder)]
        self.assertEqual(lookups, ["/rooms/serverApp/findPrivateInstance/AB12CD/"])

    def test_another_topic_is_turned_away(self):
        client = self.connect(b"Tevoran", b"Elsewhere")
        client.sendall(b"join::AB12CD\0")
        self.assertEqual(client.recv(1), b"", "the connection is closed without an answer")


if __name__ == "__main__":
    unittest.main()
