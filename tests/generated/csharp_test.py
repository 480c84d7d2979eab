"""A C# host under Mono: conversion, the window and its frames, a picture, the log and a callback, a registration,
and the end; a learning module packed into a presentation, a presentation played and a narration recorded and
played back, each with its callbacks; a narration kept in the library, from export to thumbnail; the online
services against the stand-in back-end."""
import contextlib
import hashlib
import io
import os
import socket
import subprocess
import sys
import unittest
from pathlib import Path

import nibabel
import numpy as np
import tifffile
from PIL import Image

sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "probe"))
sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "readers"))
sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "imageprocessing" / "registration"))
sys.path.insert(0, str(Path(__file__).parents[1] / "support" / "services"))
sys.path.insert(0, str(Path(__file__).parents[1] / "projectfileio"))
import backend  # noqa: E402
import secretsweep  # noqa: E402
from fixtures import brain, correlation  # noqa: E402
from leftovers import LAST_CHANGE, cut_log, damage_manifest, held_open, leave_working_copy  # noqa: E402
from packers import write_dicom  # noqa: E402
from probe import PROGRAMS, FolderTest, noise  # noqa: E402

HOST = PROGRAMS.parent / "lib" / "Host.exe"
ERRORS = PROGRAMS.parent / "lib" / "Errors.exe"
OPENING = PROGRAMS.parent / "lib" / "Opening.exe"
INSPECTING = PROGRAMS.parent / "lib" / "Inspecting.exe"
QUIZ = PROGRAMS.parent / "lib" / "Quiz.exe"
PLAYBACK = PROGRAMS.parent / "lib" / "Playback.exe"
NARRATIONS = PROGRAMS.parent / "lib" / "Narrations.exe"
NARRATION_FILES = PROGRAMS.parent / "lib" / "NarrationFiles.exe"
ONLINE = PROGRAMS.parent / "lib" / "Online.exe"


class CSharpHost(FolderTest):
    def test_a_host_converts_shows_and_saves_the_volume_registers_and_ends_cleanly(self):
        folder = self.new_folder()
        volume = np.zeros((16, 64, 96), np.uint16)
        volume[:, :12, :] = volume[:, :, :12] = 3000
        tifffile.imwrite(folder / "stack.tif", volume, photometric="minisblack")
        (folder / "projects").mkdir()
        with contextlib.redirect_stdout(io.StringIO()) as printed:
            brain(folder)
        before = float(printed.getvalue())

        run = subprocess.run(["mono", HOST, folder / "stack.tif", folder / "projects", folder / "picture.png",
                              folder / "fixed", folder / "moving"],
                             cwd=folder, capture_output=True, text=True, timeout=400)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        callback, frames, registration, *log = run.stdout.splitlines()
        # The host polls the progress while the registration runs on its own thread, so it may miss a step before
        # the end; what it saw must still be the steps in order, ending at the whole.
        label, *steps = registration.split(" ")
        self.assertEqual(label, "registration:")
        self.assertEqual(steps[-1:], ["1"], registration)
        self.assertEqual(steps, [step for step in ("0", "0.1", "1") if step in steps], registration)
        written = [np.asarray(nibabel.load(folder / "projects" / name).dataobj) for name in ("fixed.nii", "moving.nii")]
        for image in written:
            self.assertEqual((image.dtype, image.min(), image.max()), (np.uint16, 0, 65535))
        self.assertGreater(correlation(*written), 0.98, f"from {before}")
        self.assertEqual(callback, "callback: from a thread")
        self.assertTrue((folder / "projects" / "volume" / "volume.qzg").is_file())
        self.assertIn("I: Compiling RayCast Volume", log)

        picture = np.asarray(Image.open(folder / "picture.png").convert("L"))
        self.assertEqual(picture.shape, (240, 320))
        bright = picture > 100
        self.assertGreater(bright.sum(), 0.05 * picture.size)
        self.assertLess(bright.sum(), 0.6 * picture.size)
        self.assertEqual(picture[:40].max(), 0)

    def test_faults_raise_their_exceptions_and_the_host_goes_on(self):
        folder = self.new_folder()
        tifffile.imwrite(folder / "five.tif", np.zeros((3, 4, 5, 5), np.uint8), photometric="minisblack",
                         planarconfig="contig")
        run = subprocess.run(["mono", ERRORS], cwd=folder, capture_output=True, text=True, timeout=120)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertTrue(run.stdout.endswith("after the faults, 7\n"), run.stdout)

    def test_a_host_learns_from_its_log_what_opening_did_to_a_damaged_database(self):
        folder = self.new_folder()
        tifffile.imwrite(folder / "stack.tif", np.zeros((3, 4, 5), np.uint8), photometric="minisblack")
        subprocess.run([PROGRAMS / "tevoran", "convert", "stack.tif", "volume"], cwd=folder, check=True,
                       capture_output=True)
        file = (folder / "volume/volume.qzg").resolve()
        database = file.with_name("volume_meta")
        for damage, citation, warning in [
                (damage_manifest, "", rf"{database} is damaged and is kept as ({database}\.damaged-\w+); the project "
                                      rf"database is restored from {file.with_suffix('.qzm')}, saved at \S+Z, and "
                                      rf"the changes made after that may be in \1"),
                (cut_log, "kept", rf"The last change in {database} was cut short, as a crash leaves it, and is gone; "
                                  rf"the changes before it are kept")]:
            with self.subTest(damage.__name__):
                damage(leave_working_copy(file, "kept", LAST_CHANGE))
                run = subprocess.run(["mono", OPENING, file], cwd=folder, capture_output=True, text=True, timeout=120)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertEqual(run.stdout.splitlines()[0], f"citation: {citation}")
                self.assertRegex(run.stdout, rf"\nW: {warning}\n")

        # Why one was refused is logged in words that a user can act on.
        with held_open(file):
            run = subprocess.run(["mono", OPENING, file], cwd=folder, capture_output=True, text=True, timeout=120)
        self.assertEqual((run.returncode, run.stderr), (1, ""))
        self.assertIn(f"\nE: {file} cannot be opened: it is open in another Tevoran\n", run.stdout)

    def test_a_host_learns_from_its_log_what_the_file_list_leaves_out(self):
        folder = self.new_folder()
        for i in range(3):
            write_dicom(folder / f"ct{i}.dcm", noise((1, 4, 5, 1), np.uint16), InstanceNumber=i + 1, SeriesNumber=1,
                        Modality="CT")
        for i in range(2):
            write_dicom(folder / f"mr{i}.dcm", noise((1, 4, 5, 1), np.uint16), InstanceNumber=i + 1, SeriesNumber=2,
                        Modality="MR")
        # A numbered series without its third file, and with a folder among its names.
        series = self.new_folder()
        for z in (1, 2, 4):
            tifffile.imwrite(series / f"z{z}.tif", noise((4, 5), np.uint8, seed=z))
        (series / "z5.tif").mkdir()
        run = subprocess.run(["mono", INSPECTING, folder / "ct0.dcm", series / "z1.tif"], cwd=folder,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout.splitlines()[:2], ["files: 3", "files: 3"])
        self.assertRegex(run.stdout, r"\nW: Of the DICOM images in \S+, only series 1 \(CT, 3 files: ct0\.dcm to ct2\.dcm\) "
                                     r"is read; left out: series 2 \(MR, 2 files: mr0\.dcm to mr1\.dcm\)\n")
        self.assertIn(f"\nW: The series of {series / 'z1.tif'} leaves out z5.tif, which is a folder\n", run.stdout)
        self.assertIn(f"\nW: The numbers of the series of {series / 'z1.tif'} skip z3.tif: the files on either side of "
                      f"each gap are read as neighbours\n", run.stdout)

    def test_a_host_packs_a_learning_module_into_a_presentation_and_reads_it_back(self):
        folder = self.new_folder()
        run = subprocess.run(["mono", QUIZ], cwd=folder, capture_output=True, text=True, timeout=120)
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertTrue(run.stdout.endswith("quiz checks: 0\n"), run.stdout)

    def test_a_host_plays_a_presentation_by_its_frames_and_hears_each_callback(self):
        folder = self.new_folder()
        run = subprocess.run(["mono", PLAYBACK], cwd=folder, capture_output=True, text=True, timeout=300)
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertTrue(run.stdout.endswith("playback checks: 0\n"), run.stdout)

    def test_a_host_records_saves_lists_and_plays_a_narration_and_hears_its_callbacks(self):
        folder = self.new_folder()
        run = subprocess.run(["mono", NARRATIONS], cwd=folder, capture_output=True, text=True, timeout=200)
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertTrue(run.stdout.endswith("narration checks: 0\n"), run.stdout)

    def test_a_host_exports_removes_imports_renames_moves_and_thumbnails_a_narration(self):
        folder = self.new_folder()
        run = subprocess.run(["mono", NARRATION_FILES], cwd=folder, capture_output=True, text=True, timeout=200)
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertTrue(run.stdout.endswith("narration library checks: 0\n"), run.stdout)
        self.assertTrue((folder / "tour.qzn").is_file())

    def test_a_host_logs_in_moves_files_through_its_storage_keeps_archives_and_takes_a_launch_link(self):
        folder = self.new_folder()
        services, bases = backend.start(folder / "backend")
        self.addCleanup(services.wait, 60)
        self.addCleanup(services.terminate)
        environment = dict(os.environ, XDG_STATE_HOME=str(folder / "state"), XDG_DATA_HOME=str(folder / "data"),
                           XDG_RUNTIME_DIR=str(folder / "run"))
        (folder / "run").mkdir(mode=0o700)
        backend.write_settings({"accountURL": bases["https"] + "/account", "awsS3Endpoint": bases["https"] + "/storage",
                                "httpsCAFile": folder / "backend" / "authority.pem"}, folder / "state" / "Tevoran")
        upload = folder / "upload.bin"
        upload.write_bytes(bytes(range(256)) * 1200)

        host = subprocess.Popen(["mono", ONLINE, upload, folder / "download.bin"], cwd=folder, env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(host.kill)
        before = []
        for line in host.stdout:
            before.append(line)
            if line == "waiting for a link\n":
                self.send_link(folder / "run" / "Tevoran_DDE", b"open::exhibra::some/entry")
                break
        output, errors = host.communicate(timeout=200)
        output = "".join(before) + output
        self.assertEqual((host.returncode, errors), (0, ""), output)
        self.assertTrue(output.endswith("online checks: 0\n"), output)
        self.assertEqual((folder / "download.bin").read_bytes(), upload.read_bytes())

        journal = backend.read_journal(folder / "backend")
        operations = [request["operation"] for request in journal]
        login = next(request["findings"] for request in journal if request["operation"] == "login")
        self.assertEqual((login["email"], login["password"]), ("ada@example.org", "password"))
        tokens = [request["findings"] for request in journal if request["operation"] == "loginWithToken"]
        self.assertEqual(tokens, [{"token": "fake-user-token", "id": "42"}], "the null token was sent")
        stored = [request for request in journal if request["operation"] in ("storage", "storageComplete")
                  and request["words"][-1] == "tour.bin"]
        self.assertEqual([request["findings"]["object_sha256"] for request in stored],
                         [hashlib.sha256(upload.read_bytes()).hexdigest()])
        self.assertEqual(stored[0]["words"][:2], ["tevoran.user.data", "id 42_dydb_s3"])
        self.assertGreaterEqual(operations.count("storageList"), 2)
        self.assertEqual(operations.count("storageDelete"), 1)
        self.assertFalse([request for request in journal if "never.bin" in request["target"]])
        self.assertEqual(secretsweep.sweep([folder], {"the host's output": output, "standard error": errors}), [])

    @staticmethod
    def send_link(address, link):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(30)
            client.connect(str(address))
            client.sendall(b"Tevoran\0Tevoran_DDE\0" + link + b"\0")
            assert client.recv(1) == b"\x01", "the link was not acknowledged"


if __name__ == "__main__":
    unittest.main()
