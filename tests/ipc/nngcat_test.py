"""A running instance, commanded by nngcat as any other program would."""
import ast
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

PROGRAM = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "tevoran"
SOCKET = Path(os.environ["XDG_RUNTIME_DIR"]) / "Tevoran"
CREATE = 1
SHUTDOWN = 10
END_MARKER = "\t\0"


class Nngcat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path.cwd()
        cls.instance = subprocess.Popen([PROGRAM, "view"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not SOCKET.is_socket():
            assert cls.instance.poll() is None and time.monotonic() < deadline, "the instance does not listen"
            time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        try:
            replies = cls.send(SHUTDOWN)
            assert replies == ["Tevoran is shutting down.\0", END_MARKER], replies
            assert cls.instance.wait(60) == 0
        finally:
            if cls.instance.poll() is None:
                cls.instance.send_signal(signal.SIGINT)
                cls.instance.wait(60)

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
                return [ast.literal_eval(line) for line in result.stdout.splitlines()]
        raise AssertionError("the instance never answered")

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
