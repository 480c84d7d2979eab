"""`tevoran convert`, as a user meets it."""
import contextlib
import fcntl
import os
import re
import pty
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

import numpy as np
import tifffile
from PIL import Image

VOXELS = Path(__file__).parents[1] / "foundation" / "voxels"
sys.path[:0] = [str(VOXELS / "probe"), str(VOXELS / "readers")]
from packers import czi_bytes, imaris_bytes, lif_bytes, write_dicom
from probe import PROGRAMS, FolderTest, noise
from projectfile import assert_holds, read_levels


def planes(count, height=8, width=9, seed=1, dtype=np.uint8):
    return noise((count, height, width), dtype, seed)


def as_volume(*files):
    """Stacks of one depth as the frames of a volume."""
    return np.stack(files)[..., None]


def ome_description(volume):
    """As tifffile describes a stack of planes."""
    description = tifffile.OmeXml()
    description.addimage(volume.dtype, volume.shape, (len(volume), 1, 1, *volume.shape[1:], 1), axes="ZYX")
    return description.tostring()


def write_image(path, volume):
    if path.suffix == ".png":
        Image.fromarray(volume[0]).save(path)
    else:
        tifffile.imwrite(path, volume, photometric="minisblack")


class Held:
    """A file held by a lease, so that whoever opens it waits in the system until the hold is let go, or the system
    breaks it after its lease-break time (45 s unless set otherwise)."""

    def __init__(self, path):
        self.path = path
        self.descriptor = None

    def __enter__(self):
        # The system tells the holder with this signal that someone waits.
        signal.signal(signal.SIGIO, signal.SIG_IGN)
        self.descriptor = os.open(self.path, os.O_WRONLY)
        fcntl.fcntl(self.descriptor, fcntl.F_SETLEASE, fcntl.F_WRLCK)
        return self

    def __exit__(self, *_):
        self.release()

    def wait_for_reader(self):
        deadline = time.monotonic() + 60
        while fcntl.fcntl(self.descriptor, fcntl.F_GETLEASE) == fcntl.F_WRLCK and time.monotonic() < deadline:
            time.sleep(0.01)

    def release(self):
        if self.descriptor is not None:
            os.close(self.descriptor)
            self.descriptor = None


class Convert(FolderTest):
    def setUp(self):
        self.folder = self.new_folder()
        self.volume = noise((1, 5, 201, 303, 1), np.uint16)
        tifffile.imwrite(self.folder / "stack.tif", self.volume.squeeze(), photometric="minisblack")

    def start(self, *arguments, stderr=subprocess.PIPE, **options):
        return subprocess.Popen([PROGRAMS / "tevoran", "convert", *arguments], cwd=self.folder, text=True,
                                stdout=subprocess.PIPE, stderr=stderr, **options)

    @staticmethod
    def finish(process):
        """What the process wrote, once it has ended by itself; a process that has not ended in a minute is killed."""
        try:
            return process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise

    def convert(self, *arguments, warning=None):
        """The project made; nothing may be said but the `warning` pattern, or each of a tuple of them in turn."""
        process = self.start(*arguments)
        output, errors = self.finish(process)
        self.assertEqual(process.returncode, 0, errors)
        warnings = (warning,) if isinstance(warning, str) else warning or ()
        self.assertRegex(errors, r"\A" + "".join(rf"tevoran: warning: {each}\n" for each in warnings) + r"\Z")
        return self.folder / output.rstrip("\n")

    def snapshot(self):
        return {path: path.is_file() and path.read_bytes() for path in self.folder.rglob("*")}

    def assert_fails_cleanly(self, reason, *arguments, meanwhile=lambda process: None, held=None, **options):
        """`held` is a `Held` file, held while the process runs."""
        before = self.snapshot()
        with held or contextlib.nullcontext():
            process = self.start(*arguments, **options)
            meanwhile(process)
            output, errors = self.finish(process)
        self.assertGreater(process.returncode, 0)
        self.assertRegex(errors, rf"\Atevoran: .*{reason}.*\n\Z")
        self.assertNotIn(" - is false", errors, "a checked condition is for the log")
        self.assertEqual(output, "")
        self.assertEqual(self.snapshot().keys(), before.keys())
        self.assertTrue(self.snapshot() == before)

    def test_a_stack_becomes_the_project_that_is_printed(self):
        project = self.convert("stack.tif", "new/brain.v2/")
        self.assertEqual(project, self.folder / "new/brain.v2/brain.v2.qzg")
        assert_holds(project, self.volume)

    def test_what_the_project_leaves_out_or_holds_otherwise_is_a_warning(self):
        signed = noise((1, 3, 4, 5, 1), np.int16)
        # Each plane's least value differs from the others'.
        series = signed // 2
        series[0, 1, 0, 0] = -20000
        for name, volume, stored, warning in [
            ("five.tif", noise((1, 3, 4, 5, 5), np.uint8), lambda volume: volume[..., :4],
             "five.tif has 5 channels, more than a project holds: channels 1 to 4 are kept and channel 5 is dropped"),
            ("seven.tif", noise((1, 3, 4, 5, 7), np.uint16), lambda volume: volume[..., :4],
             "channels 1 to 4 are kept and channels 5 to 7 are dropped"),
            ("signed.tif", signed, lambda volume: (volume.astype(np.int32) + 32768).astype(np.uint16),
             "signed.tif holds signed 16-bit voxels, which a project stores as unsigned ones, shifted by 32768: "
             "a stored value v stands for v - 32768"),
            ("bytes.tif", signed.astype(np.int8), lambda volume: (volume.astype(np.int16) + 128).astype(np.uint8),
             "shifted by 128"),
            ("template.tif", np.linspace(0, 383, 60, dtype=np.float32).reshape(1, 3, 4, 5, 1), lambda volume: volume,
             "The voxels of template.tif run from 0 to 383, and floating-point voxels are drawn from 0 to 1"),
            ("unit.tif", np.linspace(0, 1, 60, dtype=np.float32).reshape(1, 3, 4, 5, 1), lambda volume: volume, None),
            # Its first row is the volume's last.
            ("microscope.czi", noise((1, 3, 4, 5, 7), np.uint8), lambda volume: volume[:, :, ::-1, :, :4],
             "microscope.czi has 7 channels, more than a project holds: channels 1 to 4 are kept and channels 5 to 7"),
            # Each colour channel is red, green and blue.
            ("colour.czi", noise((1, 3, 4, 5, 21), np.uint8), lambda volume: volume[:, :, ::-1, :, :3],
             "colour.czi has 7 colour channels, more than a project holds: the red, green and blue of channel 1 are "
             "kept and channels 2 to 7 are dropped"),
            ("one colour.czi", noise((1, 3, 4, 5, 3), np.uint8), lambda volume: volume[:, :, ::-1], None),
            ("leica.lif", noise((1, 3, 4, 5, 5), np.uint8), lambda volume: volume[..., :4],
             "leica.lif has 5 channels, more than a project holds: channels 1 to 4 are kept and channel 5 is dropped"),
            ("series/s0.dcm", series, lambda volume: (volume.astype(np.int32) + 20000).astype(np.uint16),
             "s0.dcm holds signed 16-bit voxels, which a project stores as unsigned ones, shifted by 20000 so that the "
             "least of the series is 0: a stored value v stands for v - 20000"),
            ("imaris.ims", noise((2, 3, 4, 5, 6), np.uint16), lambda volume: volume[..., :4],
             "imaris.ims has 6 channels, more than a project holds: channels 1 to 4 are kept and channels 5 to 6"),
        ]:
            with self.subTest(name):
                layout = dict(planarconfig="contig") if volume.shape[-1] > 1 else {}
                if pack := {".czi": czi_bytes, ".lif": lif_bytes, ".ims": imaris_bytes}.get(Path(name).suffix):
                    colour = {"is_colour": True} if "colour" in name else {}
                    (self.folder / name).write_bytes(pack(volume, **colour))
                elif name.endswith(".dcm"):
                    (self.folder / name).parent.mkdir()
                    for z in range(volume.shape[1]):
                        write_dicom(self.folder / name.replace("0", str(z)), volume[0, z:z + 1], InstanceNumber=z + 1,
                                    ImagePositionPatient=[0, 0, z], SeriesInstanceUID="1.2.3.1")
                else:
                    tifffile.imwrite(self.folder / name, volume[0] if layout else volume[0, ..., 0],
                                     photometric="minisblack", **layout)
                process = self.start(name, Path(name).stem)
                output, errors = self.finish(process)
                self.assertEqual(process.returncode, 0, errors)
                if warning:
                    self.assertRegex(errors, rf"\Atevoran: warning: .*{warning}.*\n\Z")
                else:
                    self.assertEqual(errors, "")
                assert_holds(self.folder / output.rstrip("\n"), stored(volume))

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

    def test_the_other_series_of_the_folder_are_named(self):
        (self.folder / "series").mkdir()
        a = {f"a_{z}.tif": planes(1, seed=z) for z in range(3)}
        ab = {f"ab_{z}.png": planes(1, seed=z + 3) for z in range(2)}
        for name, volume in {**a, **ab}.items():
            write_image(self.folder / "series" / name, volume)
        named_a = r"the series a_<0>\.tif \(3 files: a_0\.tif to a_2\.tif\)"
        named_ab = r"the series ab_<0>\.png \(2 files: ab_0\.png to ab_1\.png\)"
        for source, files, read, left_out in [("series", a, named_a, named_ab),
                                              ("series/ab_1.png", ab, named_ab, named_a)]:
            with self.subTest(source):
                warning = rf"Of the images in \S*series, only {read} is read; left out: {left_out}"
                project = self.convert(source, f"out{len(files)}", warning=warning)
                assert_holds(project, as_volume(np.concatenate(list(files.values()))))

        # A folder of stacks stands for the first of them.
        (self.folder / "stacks").mkdir()
        stacks = {name: planes(3, seed=seed) for seed, name in enumerate(("brain.tif", "liver.tif"))}
        for name, volume in stacks.items():
            write_image(self.folder / "stacks" / name, volume)
        warning = r"Of the images in \S*stacks, only brain\.tif is read; left out: liver\.tif"
        assert_holds(self.convert("stacks", "brain", warning=warning), as_volume(stacks["brain.tif"]))

    def test_a_series_holds_the_files_like_the_one_named_and_names_the_others(self):
        mouse = {"mouse1.tif": planes(1, seed=1), "mouse2.tif": planes(1, 6, 7, seed=2),
                 "mouse10.tif": planes(1, seed=3)}
        stacks = {"t1.tif": planes(5, seed=4), "t2.tif": planes(20, seed=5), "t3.tif": planes(5, seed=6)}
        growing = {f"s{depth}.tif": planes(depth, seed=depth) for depth in (4, 8, 12)}
        pictures = {"z1.png": planes(1, seed=7), "z2.png": planes(1, 6, 7, seed=8), "z3.png": planes(1, seed=9)}
        # Channels written to files of their own, named by their wavelengths.
        cells = {f"cell_{wavelength}.tif": planes(3, seed=wavelength) for wavelength in (561, 405, 488)}
        run = {f"vol{z}.tif": planes(1, seed=z) for z in range(5)}
        skip = r"The numbers of the series of \S*/{} skip {}: the files on either side of each gap are read as neighbours"
        leaves = r"The series of \S*/{} leaves out {}"
        for files, source, expected, warning in [
            (mouse, "mouse2.tif", as_volume(mouse["mouse2.tif"]),
             (skip.format("mouse2.tif", r"mouse3\.tif to mouse9\.tif"),
              leaves.format("mouse2.tif", "mouse1.tif, whose planes are 9 x 8, where those of mouse2.tif are 7 x 6; "
                                          "and mouse10.tif, whose planes are 9 x 8, where those of mouse2.tif are "
                                          "7 x 6"))),
            (mouse, "mouse10.tif", as_volume(np.concatenate([mouse["mouse1.tif"], mouse["mouse10.tif"]])),
             (skip.format("mouse10.tif", r"mouse3\.tif to mouse9\.tif"),
              leaves.format("mouse10.tif", "mouse2.tif, whose planes are 7 x 6, where those of mouse10.tif are "
                                           "9 x 8"))),
            (stacks, "t1.tif", as_volume(stacks["t1.tif"], stacks["t3.tif"]),
             (leaves.format("t1.tif", "t2.tif, which has 20 planes, where t1.tif has 5"),
              r"2 files are read as time points, \S*/t1\.tif the first and \S*/t3\.tif the last")),
            (stacks, "t2.tif", as_volume(stacks["t2.tif"]),
             leaves.format("t2.tif", "t1.tif, which has 5 planes, where t2.tif has 20; and t3.tif, which has 5 planes, "
                                     "where t2.tif has 20")),
            (growing, "s12.tif", as_volume(growing["s12.tif"]),
             (skip.format("s12.tif", r"s5\.tif to s7\.tif and s9\.tif to s11\.tif"),
              leaves.format("s12.tif", "s4.tif, which has 4 planes, where s12.tif has 12; and s8.tif, which has 8 "
                                       "planes, where s12.tif has 12"))),
            (pictures, "z3.png", as_volume(np.concatenate([pictures["z1.png"], pictures["z3.png"]])),
             leaves.format("z3.png", "z2.png, whose planes are 7 x 6, where those of z3.png are 9 x 8")),
            (cells, "cell_488.tif", as_volume(*(cells[f"cell_{n}.tif"] for n in (405, 488, 561))),
             (skip.format("cell_488.tif", r"cell_406\.tif to cell_487\.tif and cell_489\.tif to cell_560\.tif"),
              r"3 files are read as time points, \S*/cell_405\.tif the first and \S*/cell_561\.tif the last")),
            ({**run, "vol1.tif": planes(1, seed=1, dtype=np.uint16)}, "vol0.tif",
             as_volume(np.concatenate([run[f"vol{z}.tif"] for z in (0, 2, 3, 4)])),
             leaves.format("vol0.tif", "vol1.tif, which holds 16-bit voxels, where vol0.tif holds 8-bit ones")),
            # Siblings that cannot be read, or that are no files, are left out as well.
            ({**run, "vol1.tif": b"II*\0\x08", "vol3.tif": b""}, "vol2.tif",
             as_volume(np.concatenate([run[f"vol{z}.tif"] for z in (0, 2, 4)])),
             leaves.format("vol2.tif", r"vol1\.tif, which cannot be read: .+; and vol3\.tif, which is empty")),
            ({**run, "vol1.tif": Path("nowhere.tif"), "vol3.tif": None}, "vol0.tif",
             as_volume(np.concatenate([run[f"vol{z}.tif"] for z in (0, 2, 4)])),
             leaves.format("vol0.tif", "vol1.tif, which is a link to nothing; and vol3.tif, which is a folder")),
            ({name: run[name] for name in ("vol0.tif", "vol1.tif", "vol4.tif")}, "vol4.tif",
             as_volume(np.concatenate([run[f"vol{z}.tif"] for z in (0, 1, 4)])),
             skip.format("vol4.tif", r"vol2\.tif to vol3\.tif")),
        ]:
            with self.subTest(source, files=list(files)):
                folder = self.new_folder()
                for name, content in files.items():
                    if content is None:
                        (folder / name).mkdir()
                    elif isinstance(content, Path):
                        (folder / name).symlink_to(content)
                    elif isinstance(content, bytes):
                        (folder / name).write_bytes(content)
                    else:
                        write_image(folder / name, content)
                assert_holds(self.convert(folder / source, folder / "out", warning=warning), expected)

    def test_a_folder_stops_at_a_file_that_differs(self):
        for files, odd in [({"t1.tif": planes(5), "t2.tif": planes(20), "t3.tif": planes(5)}, "t2.tif"),
                           ({"t1.tif": planes(20), "t2.tif": planes(5)}, "t2.tif"),
                           ({"z1.tif": planes(1), "z2.tif": planes(3), "z3.tif": planes(1)}, "z2.tif"),
                           ({"z1.png": planes(1), "z2.png": planes(1), "z3.png": planes(1, 6, 7)}, "z3.png"),
                           ({"z1.tif": planes(1), "z2.tif": b"", "z3.tif": planes(1)}, "z2.tif")]:
            with self.subTest(odd=odd, files=list(files)):
                folder = self.folder / "series"
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir()
                for name, volume in files.items():
                    if isinstance(volume, bytes):
                        (folder / name).write_bytes(volume)
                    else:
                        write_image(folder / name, volume)
                self.assert_fails_cleanly(rf"{odd}: (it has \d+ planes|its size|cannot open it)", "series", "out")

    def test_a_description_that_cannot_be_followed_leaves_every_page_in_a_plain_stack_and_says_so(self):
        def ome(content, uuid="urn:uuid:a"):
            return ('<?xml version="1.0" encoding="UTF-8"?>'
                    f'<OME xmlns="http://www.openmicroscopy.org/Schemas/OME/2016-06" UUID="{uuid}">{content}</OME>')

        def image(tiff_data, depth=24):
            return ('<Image ID="Image:0"><Pixels ID="Pixels:0" DimensionOrder="XYZCT" Type="uint8" SizeX="9" '
                    f'SizeY="8" SizeZ="{depth}" SizeC="1" SizeT="1">{tiff_data}</Pixels></Image>')

        # A data set of two files, each of which names the planes of both.
        by_name = image('<TiffData FirstZ="0" PlaneCount="12"><UUID FileName="a.ome.tif">urn:uuid:a</UUID></TiffData>'
                        '<TiffData FirstZ="12" PlaneCount="12"><UUID FileName="b.ome.tif">urn:uuid:b</UUID></TiffData>')
        by_uuid = image('<TiffData FirstZ="0" PlaneCount="12"><UUID>urn:uuid:a</UUID></TiffData>'
                        '<TiffData FirstZ="12" PlaneCount="12"><UUID>urn:uuid:b</UUID></TiffData>')
        imagej = "ImageJ=1.11a\nimages={}\nchannels=2\nslices=3\nhyperstack=true\n"
        for name, description, reason in [
            ("a.ome.tif", ome(by_name), "its planes lie in other files too, such as b.ome.tif"),
            ("b.ome.tif", ome(by_name, "urn:uuid:b"), "its planes lie in other files too, such as a.ome.tif"),
            ("uuid.ome.tif", ome(by_uuid), "its planes lie in other files too, such as urn:uuid:b"),
            ("companion.ome.tif", ome('<BinaryOnly MetadataFile="set.companion.ome" UUID="urn:uuid:c"/>'),
             "its OME description has no image"),
            ("broken.tif", "<OME xmlns=", "its OME description cannot be read"),
            # One image of six planes, and six pages more.
            ("six.ome.tif", ome_description(planes(6)), "its OME description accounts for 6 of its 12 pages"),
            ("whole.ome.tif", ome(image("", depth=6)), "its OME description accounts for 6 of its 12 pages"),
            # Having lost its frames=2.
            ("frames.tif", imagej.format(12), "its ImageJ description counts 12 images, and its channels, slices and "
                                               "frames make 6"),
            ("fewer.tif", imagej.format(6), "its ImageJ description counts 6 planes, but it holds 12 pages"),
            ("plain.tif", "ImageJ=1.11a\nimages=24\n", "its ImageJ description counts 24 images, but it holds 12 pages"),
            ("short.tif", "ImageJ=1.11a\nimages=6\n", "its ImageJ description counts 6 images, but it holds 12 pages"),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                volume = planes(12)
                tifffile.imwrite(folder / name, volume, description=description, metadata=None,
                                 photometric="minisblack")
                project = self.convert(folder / name, folder / "out", warning=rf"\S*/{re.escape(name)}: {reason}, so "
                                                                              "its 12 pages are read as the planes "
                                                                              "of one stack")
                assert_holds(project, as_volume(volume))

    def test_the_pages_that_the_image_read_leaves_out_are_said(self):
        image = planes(6)
        thumbnail = planes(1, 4, 4, seed=3)
        # As no plain stack could hold the thumbnail, the planes that the description gives are kept.
        kept = "; not all its other pages have the size and type of its planes, so only its planes are read, which " \
               "leaves out {} of its {} pages"
        for name, is_ome, description, rest, warning in [
            ("two.ome.tif", True, None, [planes(3, seed=2)],
             " holds 2 images; only the first is read, which leaves out 3 of its 9 pages"),
            ("thumbnail.ome.tif", False, ome_description(image), [thumbnail],
             ": its OME description accounts for 6 of its 7 pages" + kept.format(1, 7)),
            ("hyperstack.tif", False, "ImageJ=1.11a\nimages=6\nslices=6\nhyperstack=true\n", [thumbnail],
             ": its ImageJ description counts 6 planes, but it holds 7 pages" + kept.format(1, 7)),
            ("stack.tif", False, "ImageJ=1.11a\nimages=6\n", [thumbnail],
             ": its ImageJ description counts 6 images, but it holds 7 pages" + kept.format(1, 7)),
            # Having lost its frames=2, with a thumbnail after the planes.
            ("frames.tif", False, "ImageJ=1.11a\nimages=12\nslices=6\nhyperstack=true\n",
             [planes(6, seed=4), thumbnail],
             ": its ImageJ description counts 12 images, and its channels, slices and frames make 6"
             + kept.format(7, 13)),
        ]:
            with self.subTest(name):
                first = {"metadata": {"axes": "ZYX"}} if is_ome else {"description": description, "metadata": None}
                with tifffile.TiffWriter(self.folder / name, ome=is_ome) as tiff:
                    tiff.write(image, photometric="minisblack", **first)
                    for pages in rest:
                        tiff.write(pages, photometric="minisblack", metadata={"axes": "ZYX"} if is_ome else None)
                project = self.convert(name, Path(name).stem, warning=rf"\S*{re.escape(name + warning)}")
                assert_holds(project, as_volume(image))

    def test_a_reduced_resolution_page_is_no_plane_wherever_it_lies(self):
        """Such as the preview or thumbnail that many writers add, before the planes or after them: it is neither
        counted, read nor said as a page left out, in a file on its own or in a series by name or by its shape."""
        def write(path, volume, preview=None, description=None):
            """The description on the first page, whatever it is."""
            with tifffile.TiffWriter(path) as tiff:
                reduced = dict(subfiletype=1, metadata=None)
                if preview == "first":
                    tiff.write(planes(1, 3, 4, seed=9)[0], description=description, **reduced)
                for z, plane in enumerate(volume):
                    tiff.write(plane, photometric="minisblack", metadata=None,
                               description=description if z == 0 and preview != "first" else None)
                if preview == "last":
                    tiff.write(planes(1, 3, 4, seed=9)[0], **reduced)

        one = {f"z{n}.tif": planes(1, seed=n) for n in range(1, 4)}
        stacks = {f"t{n}.tif": planes(3, seed=n) for n in range(1, 4)}
        hyperstack = planes(6)
        # After a preview, OME numbers the pages as they lie in the file; these run from the last plane to the first.
        runs = "".join(f'<TiffData IFD="{6 - z}" FirstZ="{z}" PlaneCount="1"/>' for z in range(6))
        ome = ('<?xml version="1.0" encoding="UTF-8"?><OME xmlns="http://www.openmicroscopy.org/Schemas/OME/2016-06">'
               '<Image ID="Image:0"><Pixels ID="Pixels:0" DimensionOrder="XYZCT" Type="uint8" SizeX="9" SizeY="8" '
               f'SizeZ="6" SizeC="1" SizeT="1">{runs}</Pixels></Image></OME>')
        single = {"a.tif": hyperstack}
        time_points = r"3 files are read as time points, \S*/t1\.tif the first and \S*/t3\.tif the last"
        for name, files, previews, source, expected, warning in [
            ("a series by name", one, {"z2.tif": "last"}, ".", as_volume(np.concatenate(list(one.values()))), None),
            ("a series like a file", one, {"z2.tif": "last"}, "z1.tif",
             as_volume(np.concatenate(list(one.values()))), None),
            ("a series like the file", one, {"z2.tif": "first", "z3.tif": "last"}, "z2.tif",
             as_volume(np.concatenate(list(one.values()))), None),
            ("stacks", stacks, {"t2.tif": "last"}, "t1.tif", as_volume(*stacks.values()), time_points),
            ("a plain stack", single, {"a.tif": "last"}, "a.tif", as_volume(hyperstack), None),
            ("a plain stack after it", single, {"a.tif": "first"}, "a.tif", as_volume(hyperstack), None),
            ("ImageJ", single, {"a.tif": ("last", "ImageJ=1.11a\nimages=6\nchannels=2\nslices=3\nhyperstack=true\n")},
             "a.tif", hyperstack.reshape(3, 2, 8, 9).transpose(0, 2, 3, 1)[None], None),
            ("OME", single, {"a.tif": ("first", ome)}, "a.tif", as_volume(hyperstack[::-1]), None),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                (folder / "files").mkdir()
                for file, volume in files.items():
                    preview, description = (lambda p: p if isinstance(p, tuple) else (p, None))(previews.get(file))
                    write(folder / "files" / file, volume, preview, description)
                assert_holds(self.convert(folder / "files" / source, folder / "out", warning=warning), expected)

    def test_a_tiled_czi_becomes_the_mosaic_of_its_tiles(self):
        from packers import czi_mosaic
        for frames, depth, channels in [(1, 1, 1), (2, 2, 2)]:
            with self.subTest(frames=frames, depth=depth, channels=channels):
                folder = self.new_folder()
                mosaic = czi_mosaic(folder / "tiles.czi", frames, depth, channels, np.uint16)
                assert_holds(self.convert(folder / "tiles.czi", folder / "out"), mosaic[:, :, ::-1])

    def test_jpeg_compressed_dicom(self):
        try:
            from packers import DICOM_CORPUS, expected_pixels
        except ImportError:
            self.skipTest("pydicom is not installed")
        # This pydicom decodes no lossless JPEG, but it has the same image run-length encoded.
        for name, same_image in [("SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_jpeg_dcmtk.dcm"),
                                 ("SC_rgb_jpeg_gdcm.dcm", "SC_rgb_rle.dcm")]:
            with self.subTest(name):
                folder = self.new_folder()
                shutil.copy(DICOM_CORPUS / name, folder)
                expected, tolerance = expected_pixels(DICOM_CORPUS / same_image)
                self.assertIsNotNone(expected)
                voxels = read_levels(self.convert(folder / name, folder / "out"))[-1]
                height, width, channels = expected.shape
                self.assertEqual(voxels.shape[-1], channels)
                np.testing.assert_allclose(voxels[0, 0, :height, :width], expected, atol=tolerance)

    def test_a_killed_conversion_is_replaced_by_the_next(self):
        volume = noise((1, 2, 8, 8, 1), np.uint8)
        (series := self.folder / "series").mkdir()
        for z in range(2):
            Image.fromarray(volume[0, z, ..., 0]).save(series / f"z{z + 1}.tif")
        with Held(series / "z2.tif") as held:
            process = self.start("series", "out")
            held.wait_for_reader()
            process.kill()
            process.communicate()
        (self.folder / "out" / "notes.txt").write_text("kept")

        # Opening it from Python is refused, and touches none of its files, so that it is still seen as unfinished.
        before = self.snapshot()
        script = "import pytevoran as tv; print(tv.OpenProject(tv.path('out/out.qzg')).GetStatus() == tv.PS_INVALID)"
        opened = subprocess.run([sys.executable, "-c", script], cwd=self.folder, capture_output=True, text=True)
        self.assertEqual(opened.stdout, "True\n")
        self.assertTrue(self.snapshot() == before)
        # Without its working copy, as an opening once left it, it is still unfinished.
        shutil.rmtree(self.folder / "out" / "out_meta")

        view = subprocess.run([PROGRAMS / "tevoran", "view", "out"], cwd=self.folder, capture_output=True, text=True)
        self.assertRegex(view.stderr, r"conversion is unfinished\. `tevoran convert SOURCE .*out` converts it again in its place")
        assert_holds(self.convert("series", "out"), volume)
        self.assertEqual((self.folder / "out" / "notes.txt").read_text(), "kept")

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
        os.mkfifo(self.folder / "pipe.tif")
        (self.folder / "empty").mkdir()
        cases = [("missing.tif", "does not exist"), ("cut.tif", "cut.tif"), ("notes.txt", "format"),
                 ("tiled.tif", "tiled.tif: Tile-mode"), ("z2.png", "z2.png"), ("pipe.tif", "neither a file nor a folder"),
                 ("empty", "holds no images")]
        if os.geteuid() != 0:
            (self.folder / "locked").mkdir(mode=0)
            cases.append(("locked", "locked cannot be read"))
        for source, reason in cases:
            with self.subTest(source):
                self.assert_fails_cleanly(reason, source, "new/out")

    def test_a_lif_file_without_its_mark_is_read_if_its_header_can_be_and_else_refused_by_name(self):
        volume = noise((1, 3, 4, 5, 1), np.uint8)
        unmarked = r"Incorrect test byte read before header of LIF file\. Metadata is not guaranteed\."
        (self.folder / "unmarked.lif").write_bytes(b"\x71" + lif_bytes(volume)[1:])
        assert_holds(self.convert("unmarked.lif", "unmarked", warning=rf"unmarked\.lif: {unmarked}"), volume)
        (self.folder / "junk.lif").write_bytes(noise(2000, np.uint8).tobytes())
        self.assert_fails_cleanly(rf"Cannot read junk\.lif: {unmarked} Its header cannot be read either \(.+\), so "
                                  "the file is refused", "junk.lif", "junk")

    def test_a_log_of_the_user_s_own_in_the_destination_is_left_alone(self):
        (self.folder / "out").mkdir()
        (self.folder / "out" / "log.txt").write_text("my notes\n")
        (series := self.folder / "series").mkdir()
        write_image(series / "z1.tif", planes(1))
        write_image(series / "z2.tif", planes(1, 6, 7))
        self.assert_fails_cleanly(r"z2\.tif: its size", "series", "out")
        assert_holds(self.convert("stack.tif", "out"), self.volume)
        self.assertEqual((self.folder / "out" / "log.txt").read_text(), "my notes\n")

    def test_an_existing_project_is_not_touched(self):
        self.convert("stack.tif", "out")
        self.assert_fails_cleanly("already", "stack.tif", "out")

    def test_a_write_that_fails(self):
        for limit in (10, 100000):
            with self.subTest(limit=limit):
                self.assert_fails_cleanly("", "stack.tif", "out",
                                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))

    def test_scratch_files_that_find_no_room(self):
        # Beyond the memory limit blocks wait in scratch files beside the project, whose room is claimed at once.
        tifffile.imwrite(self.folder / "wide.tif", np.zeros((2, 2000, 2000), np.uint8), photometric="minisblack")
        arguments = ("wide.tif", "out", "--memory", "16")
        limit = 3 << 20
        self.assert_fails_cleanly("larger than this program may write", *arguments,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))

        with self.subTest("a full disk"):
            if subprocess.run(["unshare", "--map-root-user", "--mount", "true"], capture_output=True).returncode:
                self.skipTest("a small disk of its own needs a user namespace")
            (self.folder / "disk").mkdir()
            # The disk ends with the namespace, so what is left on it is listed before.
            script = 'mount -t tmpfs -o size=3m none disk && "$0" convert wide.tif disk/out --memory 16; s=$?; ls -A disk; exit $s'
            run = subprocess.run(["unshare", "--map-root-user", "--mount", "sh", "-c", script, PROGRAMS / "tevoran"],
                                 cwd=self.folder, capture_output=True, text=True, timeout=60)
            self.assertGreater(run.returncode, 0)
            self.assertEqual(run.stdout, "")
            self.assertRegex(run.stderr, r"\Atevoran: .*in \S*disk/out: the disk is full\n\Z")

    def test_an_interruption_ends_the_conversion_at_once_whatever_its_reader_does(self):
        # The reader of the second plane waits in the system for as long as the plane is held.
        (series := self.folder / "series").mkdir()
        for name in ("z1.tif", "z2.tif"):
            Image.new("L", (8, 8)).save(series / name)
        held = Held(series / "z2.tif")
        for interruption in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(interruption.name):
                def interrupt(process):
                    held.wait_for_reader()
                    process.send_signal(interruption)
                    self.interrupted = time.monotonic()

                self.assert_fails_cleanly("interrupted", "series", "out", meanwhile=interrupt, held=held)
                # Far below the time after which the system lets the reader go; not a measure of speed.
                self.assertLess(time.monotonic() - self.interrupted, 15)

    def test_a_pipe_is_never_opened(self):
        (series := self.folder / "series").mkdir()
        plane = planes(1)
        write_image(series / "z1.tif", plane)
        os.mkfifo(series / "z2.tif")
        self.assert_fails_cleanly(r"series/z2\.tif is neither a file nor a folder", "series", "out")
        with socket.socket(socket.AF_UNIX) as listener:
            (pictures := self.folder / "pictures").mkdir()
            write_image(pictures / "z1.png", plane)
            listener.bind(str(pictures / "z2.png"))
            self.assert_fails_cleanly(r"pictures/z2\.png is neither a file nor a folder", "pictures", "out")
        # A file's series holds only files like it.
        assert_holds(self.convert("series/z1.tif", "out", warning=r"The series of series/z1\.tif leaves out z2\.tif, "
                                                                  "which is neither a file nor a folder"),
                     as_volume(plane))

    def test_bad_arguments(self):
        for arguments in (["stack.tif"], ["stack.tif", "out", "--memory", "lots"], ["stack.tif", "out", "--fast"]):
            self.assert_fails_cleanly("usage", *arguments)
        self.assert_fails_cleanly(r"there is an extra argument: extra \(usage", "stack.tif", "out", "extra")

    def test_a_memory_count_beyond_the_machine_is_warned_of_and_used(self):
        # Most likely bytes, or a count too large for any count; but a container tells the memory of its host.
        for count in ("4294967296", "18446744073709551616"):
            with self.subTest(count):
                process = self.start("stack.tif", f"out{count}", "--memory", count)
                output, errors = self.finish(process)
                self.assertEqual(process.returncode, 0, errors)
                self.assertRegex(errors, rf"\Atevoran: warning: --memory counts MiB, and {count} MiB is more than the "
                                         rf"\d+ MiB of memory here\n\Z")
                assert_holds(self.folder / output.rstrip("\n"), self.volume)


unittest.main()
