"""A running instance, commanded by nngcat as any other program would."""
import ast
import json
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

import numpy as np
import tifffile

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support" / "services"))
import backend  # noqa: E402
import secretsweep  # noqa: E402

PROGRAM = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "tevoran"
SOCKET = Path(os.environ["XDG_RUNTIME_DIR"]) / "Tevoran"
CREATE = 1
AUTHENTICATE = 9
SHUTDOWN = 10
END_MARKER = "\t\0"


class Nngcat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path.cwd()
        cls.start_backend()
        # Kept below the test's folder, for the secrets sweep at the end.
        with open(cls.folder / "instance-stderr.txt", "wb") as standard_error:
            cls.instance = subprocess.Popen([PROGRAM, "view"], stdout=subprocess.DEVNULL, stderr=standard_error)
        deadline = time.monotonic() + 60
        while not SOCKET.is_socket():
            assert cls.instance.poll() is None and time.monotonic() < deadline, "the instance does not listen"
            time.sleep(0.1)

    @classmethod
    def start_backend(cls):
        """The stand-in back-end, and settings that point the instance's accounts at it."""
        cls.backend_folder = cls.folder / "backend"
        cls.backend, bases = backend.start(cls.backend_folder)
        backend.write_settings({"accountURL": bases["https"] + "/account",
                                "httpsCAFile": cls.backend_folder / "authority.pem"})

    @classmethod
    def tearDownClass(cls):
        cls.backend.terminate()
        cls.backend.wait(60)
        try:
            replies = cls.send(SHUTDOWN)
            assert replies == ["Tevoran is shutting down.\0", END_MARKER], replies
            assert cls.instance.wait(60) == 0
        finally:
            if cls.instance.poll() is None:
                cls.instance.send_signal(signal.SIGINT)
                cls.instance.wait(60)
        finds = secretsweep.sweep([cls.folder, Path(os.environ["TMPDIR"])])
        assert not finds, f"secrets where they must not be: {finds}"

    @classmethod
    def send(cls, command, *fields):
        """The replies, each with its zero, as nngcat shows them."""
        message = cls.folder / "message"
        message.write_bytes(struct.pack("<I", command) + "\t".join(map(str, fields)).encode() + b"\0")
        # A pair socket takes one peer at a time: a dial that arrives before the instance has seen the previous
        # nngcat go is turned away, and its message with it. Nothing at all comes back then, not even the end marker.
        for _ in range(3):
            result = subprocess.run(["nngcat", "--pair0", "--dial", f"ipc://{SOCKET}", "--file", message, "--quoted",
                                     "--recv-timeout", "8"], capture_output=True, text=True, timeout=120)
            assert result.returncode == 0, result.stderr
            if result.stdout:
                # The message may carry a token, which only the instance is to keep.
                message.unlink()
                return [ast.literal_eval(line) for line in result.stdout.splitlines()]
        raise AssertionError("the instance never answered")

    def plan(self, operation, body):
        planned = self.backend_folder / "answers.part"
        planned.write_text(json.dumps({operation: {"status": 200, "body": body}}))
        planned.replace(self.backend_folder / "answers.json")

    def logins(self):
        return [record["target"] for record in backend.read_journal(self.backend_folder)
                if record["operation"] == "loginWithToken"]

    def test_another_program_logs_the_user_in_with_a_token(self):
        # The token and the id are one text, split at blanks.
        self.assertEqual(self.send(AUTHENTICATE, "t0ken/1 u+7"), ["Authentication has succeeded.\0", END_MARKER])
        self.assertEqual(self.logins(), ["/account/loginWithToken/t0ken%2F1/u+7/"])
        self.plan("loginWithToken", '{"error": 1}')
        self.assertEqual(self.send(AUTHENTICATE, "t0ken u"), ["Authentication has failed.\0", END_MARKER])
        self.assertEqual(self.send(AUTHENTICATE, "t0ken"), ["Authentication has failed.\0", END_MARKER])
        self.assertEqual(len(self.logins()), 2, "one field asks nothing")

    def test_only_the_user_may_connect(self):
        self.assertEqual(stat.S_IMODE(SOCKET.stat().st_mode), 0o600)

    def test_creates_a_project_from_tiffs(self):
        series = self.folder / "series"
        series.mkdir()
        for z in range(3):
            tifffile.imwrite(series / f"plane_{z:03}.tif", np.full((16, 24), 1000 * (z + 1), np.uint16))

        replies = self.send(CREATE, series / "plane_000.tif", self.folder, "made", 8, "0.5,0.5,2")
        self.assertEqual(replies[:2], ["Found 3 file(s) from which to create the project.\0",
                                       "Marked for downsampling to 8-bit.\0"])
        self.assertEqual(replies[-4:], ["Finished creating project.\0", 'Added project "made" to library.\0',
                                        "Voxel size set to (0.5, 0.5, 2).\0", END_MARKER])
        self.assertTrue((self.folder / "made" / "made.qzg").is_file())

    def test_names_that_are_no_plain_folder_delete_nothing(self):
        inner = self.folder / "kept" / "inner"
        inner.mkdir(parents=True)
        (inner / "notes.txt").write_text("precious")
        tifffile.imwrite(inner / "plane_000.tif", np.zeros((8, 8), np.uint8))

        for name in "", "..":
            with self.subTest(name=name):
                replies = self.send(CREATE, inner / "plane_000.tif", inner, name)
                self.assertEqual(replies, [f'The project name "{name}" cannot be the name of a folder.\0', END_MARKER])
        self.assertEqual((inner / "notes.txt").read_text(), "precious")


if __name__ == "__main__":
    if not shutil.which("nngcat"):
        print("Skipped: nngcat (nng-utils) is not installed.")
        sys.exit(77)
    unittest.main()
