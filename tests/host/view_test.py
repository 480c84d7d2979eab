"""`tevoran view`, as a user meets it."""
import contextlib
import fcntl
import os
import resource
import signal
import stat
import subprocess
import sys
import time
import unittest
from pathlib import Path

import numpy as np
import tifffile
from PIL import Image

sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "probe"))
sys.path.insert(0, str(Path(__file__).parents[1] / "projectfileio"))
from leftovers import LAST_CHANGE, cut_log, damage_manifest, leave_working_copy
from probe import PROGRAMS, FolderTest

NOBODY = 65534


class View(FolderTest):
    def setUp(self):
        self.folder = self.new_folder()
        self.home = self.folder / "home"
        self.home.mkdir()

        # 12-bit data: a bar along the bottom and one up the left side, which no turn or mirror maps onto itself.
        volume = np.zeros((16, 64, 96), np.uint16)
        volume[:, :12, :] = volume[:, :, :12] = 3000
        tifffile.imwrite(self.folder / "stack.tif", volume, photometric="minisblack")
        self.assertEqual(self.run_tevoran("convert", "stack.tif", "letter").returncode, 0)

    def environment(self, **changes):
        return {name: value for name, value in {**os.environ, "HOME": str(self.home), **changes}.items() if value}

    def run_tevoran(self, *arguments, **changes):
        return subprocess.run([PROGRAMS / "tevoran", *arguments], cwd=self.folder, env=self.environment(**changes),
                              text=True, capture_output=True, timeout=120)

    def view_for_a_while(self, *arguments):
        for settings in self.home.rglob("config.xml"):
            settings.unlink()
        process = subprocess.Popen([PROGRAMS / "tevoran", "view", *arguments], cwd=self.folder, env=self.environment())
        self.addCleanup(process.kill)
        while process.poll() is None and not list(self.home.rglob("config.xml")):
            time.sleep(0.05)
        self.assertRaises(subprocess.TimeoutExpired, process.wait, 1)
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(120), 0)

    def test_a_picture_shows_the_volume_alone_along_z_and_saves_no_settings(self):
        result = self.run_tevoran("view", "letter/letter.qzg", "--picture", "out.png", "--size", "301x200")
        self.assertEqual((result.returncode, result.stderr), (0, ""))

        picture = np.asarray(Image.open(self.folder / "out.png").convert("L"))
        self.assertEqual(picture.shape, (200, 301))
        self.assertGreater(picture[175, 40:270].min(), 100)
        self.assertGreater(picture[25:175, 35].min(), 100)
        self.assertEqual(picture[:135, 75:].max(), 0)
        self.assertEqual(list(self.home.rglob("config.xml")), [])

    def test_every_failure_is_one_line(self):
        (self.folder / "cut.qzg").write_bytes((self.folder / "letter/letter.qzg").read_bytes()[:20])
        picture = ["letter", "--picture", "out.png"]
        for reason, arguments, changes in [("does not exist", ["missing.qzg"], {}),
                                           ("is not a .qzg", ["stack.tif"], {}),
                                           ("cut.qzg", ["cut.qzg"], {}),
                                           ("needs a project", ["--picture", "out.png"], {}),
                                           ("--size takes", [*picture, "--size", "12"], {}),
                                           ("of that size", [*picture, "--size", "99999x9"], {}),
                                           ("cannot be written", ["letter", "--picture", "stack.tif/out.png"], {}),
                                           ("no display", picture, {"DISPLAY": ""})]:
            with self.subTest(reason):
                result = self.run_tevoran("view", *arguments, **changes)
                self.assertGreater(result.returncode, 0)
                self.assertRegex(result.stderr, rf"\Atevoran: .*{reason}.*\n\Z")
                self.assertFalse((self.folder / "out.png").exists())

    @unittest.skipIf("TEVORAN_SANITIZERS:STRING=address" in (PROGRAMS.parent / "CMakeCache.txt").read_text(),
                     "the instrumented allocator stops for good when its address space runs out")
    def test_a_picture_too_large_for_the_memory_says_so(self):
        # The address space of a small picture, with room for a few of the large one's buffers but not all of them.
        peak = self.peak_address_space("view", "letter", "--picture", "small.png", "--size", "64x64")
        limit = peak + (3 << 29)
        result = subprocess.run([PROGRAMS / "tevoran", "view", "letter", "--picture", "out.png", "--size", "16384x16384"],
                                cwd=self.folder, env=self.environment(), text=True, capture_output=True, timeout=300,
                                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual((result.returncode, result.stderr),
                         (1, "tevoran: a picture of 16384 x 16384 pixels is too large for the memory here\n"))
        self.assertFalse((self.folder / "out.png").exists())

    def peak_address_space(self, *arguments):
        process = subprocess.Popen([PROGRAMS / "tevoran", *arguments], cwd=self.folder, env=self.environment())
        peak = 0
        while process.poll() is None:
            with contextlib.suppress(OSError), open(f"/proc/{process.pid}/status") as status:
                peak = max([peak] + [int(line.split()[1]) << 10 for line in status if line.startswith("VmPeak:")])
            time.sleep(0.01)
        self.assertEqual(process.returncode, 0)
        return peak

    def test_a_damaged_file_gives_no_picture(self):
        # Bars along two sides of a volume of several blocks.
        volume = np.zeros((67, 253, 259), np.uint8)
        volume[:, :40, :] = volume[:, :, :40] = 200
        tifffile.imwrite(self.folder / "large.tif", volume, photometric="minisblack")
        self.assertEqual(self.run_tevoran("convert", "large.tif", "large").returncode, 0)
        whole = {name: (self.folder / name / f"{name}.qzg").read_bytes() for name in ["letter", "large"]}

        # The start tag of the first block written, a leaf, and the block's width, 96, made 28.
        for name, at, value, reason in [("large", 36, whole["large"][36] ^ 1, "has blocks that cannot be read"),
                                        ("letter", 8, 28, "header does not fit its blocks")]:
            with self.subTest(reason):
                damaged = bytearray(whole[name])
                damaged[at] = value
                (self.folder / name / f"{name}.qzg").write_bytes(damaged)
                result = self.run_tevoran("view", name, "--picture", "out.png")
                self.assertGreater(result.returncode, 0)
                self.assertRegex(result.stderr, rf"\Atevoran: .*{reason}.*\n\Z")
                self.assertFalse((self.folder / "out.png").exists())
                (self.folder / name / f"{name}.qzg").write_bytes(whole[name])
        self.assertEqual(self.run_tevoran("view", "large", "--picture", "out.png").returncode, 0)

    def test_a_project_open_in_another_tevoran_is_refused_in_plain_words(self):
        project = (self.folder / "letter/letter.qzg").resolve()
        # Where the other one keeps its working copy of the project's database, and holds its lock.
        (self.folder / "letter/letter_meta").mkdir()
        with open(self.folder / "letter/letter_meta/LOCK", "a") as lock:
            fcntl.lockf(lock, fcntl.LOCK_EX)
            for arguments in [["letter"], ["letter", "--picture", "out.png"]]:
                with self.subTest(arguments):
                    result = self.run_tevoran("view", *arguments)
                    self.assertEqual((result.returncode, result.stderr),
                                     (1, f"tevoran: {project} cannot be opened: it is open in another Tevoran\n"))
        cut = self.folder / "cut/cut.qzg"
        cut.parent.mkdir()
        cut.write_bytes(project.read_bytes()[:100])
        result = self.run_tevoran("view", "cut")
        self.assertRegex(result.stderr, rf"\Atevoran: {cut.resolve()} cannot be opened: [^\n]+\n\Z")

    def test_a_project_in_a_folder_that_cannot_be_written_is_refused_in_plain_words(self):
        project = (self.folder / "letter/letter.qzg").resolve()
        self.make_read_only(project.parent)
        result = subprocess.run([PROGRAMS / "tevoran", "view", "letter"], cwd=self.folder, text=True,
                                capture_output=True, timeout=120, **self.as_someone_who_may_not_write())
        self.assertEqual((result.returncode, result.stderr),
                         (1, f"tevoran: {project} cannot be opened: its folder, where its database is kept, cannot be "
                             "written to\n"))

    def make_read_only(self, folder):
        mode = folder.stat().st_mode
        folder.chmod(0o555)
        self.addCleanup(folder.chmod, mode)

    def as_someone_who_may_not_write(self):
        """Root may write anywhere, so it runs the program as nobody, who must reach the folders and own its home."""
        if os.geteuid() != 0:
            return {"env": self.environment()}
        for folder in [self.folder, *self.folder.parents]:
            mode = folder.stat().st_mode
            if mode & stat.S_IXOTH:
                break
            folder.chmod(mode | stat.S_IXOTH)
            self.addCleanup(folder.chmod, mode)
        os.chown(self.home, NOBODY, NOBODY)

        def become_nobody():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)

        return {"env": self.environment(XDG_RUNTIME_DIR=str(self.home)), "preexec_fn": become_nobody}

    def test_a_damaged_snapshot_is_kept_beside_the_project_and_named(self):
        snapshot = self.folder / "letter/letter.qzm"
        damaged = snapshot.read_bytes()[:len(snapshot.read_bytes()) // 2]
        snapshot.write_bytes(damaged)
        picture = ["view", "letter", "--picture", "out.png"]

        result = self.run_tevoran(*picture)
        self.assertEqual(result.returncode, 0)
        (kept,) = (self.folder / "letter").glob("letter.qzm.damaged-*")
        self.assertEqual(kept.read_bytes(), damaged)
        backup = self.folder / "letter/letter.bak"
        self.assertRegex(result.stderr, rf"\Atevoran: warning: {snapshot} is damaged and is kept as {kept}; "
                                        rf"the project database is restored from {backup}, saved at \S+Z\n\Z")
        self.assertTrue((self.folder / "out.png").exists())

        # Once set aside, it is not reported again, and no later session touches it.
        self.assertEqual(self.run_tevoran(*picture).stderr, "")
        self.assertEqual(list((self.folder / "letter").glob("letter.qzm.damaged-*")), [kept])
        self.assertEqual(kept.read_bytes(), damaged)

    def test_a_damaged_working_copy_is_kept_and_the_snapshot_it_opens_from_is_named(self):
        # Here with a damaged MANIFEST.
        database = leave_working_copy(self.folder / "letter/letter.qzg", "unsaved", environment=self.environment())
        damage_manifest(database)
        (manifest,) = database.glob("MANIFEST-*")
        damaged = manifest.read_bytes()

        result = self.run_tevoran("view", "letter", "--picture", "out.png")
        self.assertEqual(result.returncode, 0)
        (kept,) = (self.folder / "letter").glob("letter_meta.damaged-*")
        snapshot = self.folder / "letter/letter.qzm"
        self.assertRegex(result.stderr, rf"\Atevoran: warning: {database} is damaged and is kept as {kept}; "
                                        rf"the project database is restored from {snapshot}, saved at \S+Z, "
                                        rf"and the changes made after that may be in {kept}\n\Z")
        self.assertEqual((kept / manifest.name).read_bytes(), damaged)

    def test_a_last_change_that_a_crash_cut_short_is_said_to_be_gone(self):
        database = leave_working_copy(self.folder / "letter/letter.qzg", "kept", LAST_CHANGE,
                                      environment=self.environment())
        cut_log(database)

        result = self.run_tevoran("view", "letter", "--picture", "out.png")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stderr, rf"\Atevoran: warning: The last change in {database} was cut short, as a "
                                        rf"crash leaves it, and is gone; the changes before it are kept\n\Z")
        self.assertEqual(list((self.folder / "letter").glob("*.damaged-*")), [])
        self.assertEqual(self.run_tevoran("view", "letter", "--picture", "out.png").stderr, "")

    def test_damaged_cards_set_aside_are_said_in_the_terminal(self):
        self.assertEqual(self.run_tevoran("view", "letter", "--picture", "out.png").stderr, "")
        (cards,) = self.home.rglob("cards")
        damage_manifest(cards)

        result = self.run_tevoran("view", "letter", "--picture", "out.png")
        self.assertEqual(result.returncode, 0)
        (kept,) = cards.parent.glob("cards.damaged-*")
        self.assertEqual(result.stderr, f'tevoran: warning: Your cards were damaged, so Tevoran has set them aside in '
                                        f'the folder "{kept}" and started with no cards. The cards saved before are '
                                        f'in that folder.\n')
        self.assertEqual(self.run_tevoran("view", "letter", "--picture", "out.png").stderr, "")

    def test_the_library_keeps_another_project_of_the_same_name(self):
        self.run_tevoran("convert", "stack.tif", "other/letter")
        for project in "letter", "other/letter", "letter":
            self.view_for_a_while(project)
        # Other files of the program's folders end in .json too, and some of them are scrambled.
        (library,) = [path for path in self.home.rglob("*.json") if b"letter.qzg" in path.read_bytes()]
        self.assertEqual(library.read_text().count("letter.qzg"), 2)
        self.assertIn("letter (2)", library.read_text())

    def test_without_a_project_the_window_runs_until_it_is_interrupted(self):
        self.view_for_a_while()


if __name__ == "__main__":
    unittest.main()
