"""`tevoran convert`, as a user meets it."""
import os
import pty
import resource
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

import numpy as np
import tifffile
from PIL import Image

sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "probe"))
from probe import PROGRAMS, FolderTest, noise
from projectfile import assert_holds


class Convert(FolderTest):
    def setUp(self):
        self.folder = self.new_folder()
        self.volume = noise((1, 5, 201, 303, 1), np.uint16)
        tifffile.imwrite(self.folder / "stack.tif", self.volume.squeeze(), photometric="minisblack")

    def start(self, *arguments, stderr=subprocess.PIPE, **options):
        return subprocess.Popen([PROGRAMS / "tevoran", "convert", *arguments], cwd=self.folder, text=True,
                                stdout=subprocess.PIPE, stderr=stderr, **options)

    def convert(self, *arguments):
        process = self.start(*arguments)
        output, errors = process.communicate()
        self.assertEqual((process.returncode, errors), (0, ""))
        return self.folder / output.rstrip("\n")

    def snapshot(self):
        return {path: path.is_file() and path.read_bytes() for path in self.folder.rglob("*")}

    def assert_fails_cleanly(self, reason, *arguments, meanwhile=lambda process: None, **options):
        before = self.snapshot()
        process = self.start(*arguments, **options)
        meanwhile(process)
        output, errors = process.communicate(timeout=60)
        self.assertGreater(process.returncode, 0)
        self.assertRegex(errors, rf"\Atevoran: .*{reason}.*\n\Z")
        self.assertEqual(output, "")
        self.assertEqual(self.snapshot().keys(), before.keys())
        self.assertTrue(self.snapshot() == before)

    def test_a_stack_becomes_the_project_that_is_printed(self):
        project = self.convert("stack.tif", "new/brain.v2/")
        self.assertEqual(project, self.folder / "new/brain.v2/brain.v2.qzg")
        assert_holds(project, self.volume)

    def test_a_volume_larger_than_a_block_and_than_the_memory_limit(self):
        volume = noise((1, 67, 253, 259, 1), np.uint8)
        tifffile.imwrite(self.folder / "large.tif", volume.squeeze())
        self.assertGreater(len(assert_holds(self.convert("large.tif", "out", "--memory", "1"), volume)), 1)

    def test_a_folder_stands_for_its_series(self):
        volume = noise((1, 11, 6, 7, 3), np.uint8)
        (self.folder / "series").mkdir()
        for z, plane in enumerate(volume[0]):
            Image.fromarray(plane).save(self.folder / "series" / f"z{z}.png")
        assert_holds(self.convert("series", "out"), volume)

    def test_a_terminal_is_shown_progress(self):
        master, terminal = pty.openpty()
        self.start("stack.tif", "out", stderr=terminal).communicate()
        self.assertRegex(os.read(master, 4096), rb"\[[#.]+\] +\d+%")

    def test_an_unreadable_source(self):
        (self.folder / "cut.tif").write_bytes((self.folder / "stack.tif").read_bytes()[:300000])
        (self.folder / "notes.txt").write_text("not an image")
        tifffile.imwrite(self.folder / "tiled.tif", self.volume[0, 0, ..., 0], tile=(16, 16))
        Image.new("L", (8, 8)).save(self.folder / "z1.png")
        (self.folder / "z2.png").write_bytes(b"\x89PNG")
        for source, reason in [("missing.tif", "does not exist"), ("cut.tif", "cut.tif"), ("notes.txt", "format"),
                               ("tiled.tif", "Tile-mode"), ("z1.png", "z2.png")]:
            with self.subTest(source):
                self.assert_fails_cleanly(reason, source, "new/out")

    def test_an_existing_project_is_not_touched(self):
        self.convert("stack.tif", "out")
        self.assert_fails_cleanly("already", "stack.tif", "out")

    def test_a_write_that_fails(self):
        for limit in (10, 100000):
            with self.subTest(limit=limit):
                self.assert_fails_cleanly("", "stack.tif", "out",
                                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))

    def test_an_interruption(self):
        # The second plane is a pipe, which holds the conversion until the signal has been sent.
        Image.new("L", (8, 8)).save(self.folder / "z1.tif")
        os.mkfifo(self.folder / "z2.tif")

        def interrupt(process):
            while not (self.folder / "out" / "out.qzg").exists() and process.poll() is None:
                time.sleep(0.01)
            process.send_signal(signal.SIGINT)
            self.addCleanup(os.close, pipe := os.open(self.folder / "z2.tif", os.O_RDWR))
            os.write(pipe, bytes(64))

        self.assert_fails_cleanly("interrupted", "z1.tif", "out", meanwhile=interrupt)

    def test_bad_arguments(self):
        for arguments in (["stack.tif"], ["stack.tif", "out", "--memory", "lots"], ["stack.tif", "out", "--fast"]):
            self.assert_fails_cleanly("usage", *arguments)


unittest.main()
