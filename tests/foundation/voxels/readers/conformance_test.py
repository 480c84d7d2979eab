"""What every reader must do, on files written by independent code. A new format adds its rows to `every_case`.

With --part, only the cases of one group of formats run, so that the groups can run side by side; the refusals run with
the "others"."""
import argparse
import re
import struct
import sys
import unittest
import zlib
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import h5py
import numpy as np
import tifffile
from PIL import Image

sys.path.insert(0, str(Path(__file__).parents[1] / "probe"))
from probe import DATA_TYPES, REFUSED, FolderTest, load, noise, probe
from packers import BIG_ENDIAN, IMPLICIT, JPEG, JPEG_2000, czi_bytes, czi_mosaic, lif_bytes, write_dicom


@dataclass
class Case:
    name: str
    #: Writes the files into a folder; returns the path of one of them and the volume they should read as.
    write: Callable
    spacing: tuple = (1, 1, 1)
    unit: str = ""
    included_channels: tuple = ()
    #: Whether it is also truncated and mutated.
    is_abused: bool = False
    verb: str = "read"
    #: The byte ranges of a written file where damage is most likely to go unnoticed, mutated on their own.
    weak_spots: Callable = lambda whole: []


def tiff(dtype, channels=1, frames=1, depth=3, reads_as=lambda volume: volume, file_per_plane=False, **options):
    def write(folder):
        volume = noise((frames, depth, 7, 13, channels), np.uint8) > 127 if dtype is bool else \
            noise((frames, depth, 7, 13, channels), dtype)
        # Numbers that sort wrongly as text.
        for number, stack in enumerate(volume[0] if file_per_plane else volume, 9):
            layout = dict(planarconfig="contig") if channels > 1 else {}
            tifffile.imwrite(folder / f"t{number}.tif", stack if channels > 1 else stack[..., 0],
                             **{"photometric": "minisblack", **layout, **options})
        return folder / "t9.tif", reads_as(volume)
    return write


def arranged(volume, axes):
    """The volume of an array whose axes are named as tifffile names them, as [frame, z, y, x, channel]."""
    axes = axes.replace("S", "C")
    for axis in "TZC":
        if axis not in axes:
            volume, axes = volume[np.newaxis], axis + axes
    return volume.transpose([axes.index(axis) for axis in "TZYXC"])


def hyperstack(dtype, axes, shape, name, reads_as, **options):
    """A stack whose channels and time points are pages of their own, described as ImageJ or OME-TIFF does."""
    def write(folder):
        volume = noise(shape, dtype)
        tifffile.imwrite(folder / name, volume, **{"photometric": "minisblack", **options})
        return folder / name, reads_as(arranged(volume, axes))
    return write


def imagej(dtype, axes, shape, reads_as=lambda volume: volume, resolution=(4, 4), resolutionunit=None, **metadata):
    return hyperstack(dtype, axes, shape, "stack.tif", reads_as, imagej=True, resolution=resolution,
                      resolutionunit=resolutionunit, metadata={"axes": axes, **metadata})


def ome(dtype, axes, shape, photometric="minisblack", **metadata):
    return hyperstack(dtype, axes, shape, "stack.ome.tif", lambda volume: volume, photometric=photometric,
                      metadata={"axes": axes, **metadata})


def png_bytes(plane):
    height, width, channels = plane.shape
    rows = b"".join(b"\0" + row.astype(plane.dtype.newbyteorder(">")).tobytes() for row in plane)
    header = struct.pack(">IIBBBBB", width, height, plane.itemsize * 8, [0, 4, 2, 6][channels - 1], 0, 0, 0)
    chunks = [(b"IHDR", header), (b"gAMA", struct.pack(">I", 20000)), (b"IDAT", zlib.compress(rows)), (b"IEND", b"")]
    return b"\x89PNG\r\n\x1a\n" + b"".join(
        struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data)) for tag, data in chunks)


def png(dtype, channels):
    def write(folder):
        volume = noise((1, 3, 7, 13, channels), dtype)
        for number, plane in enumerate(volume[0], 9):
            (folder / f"z{number}.png").write_bytes(png_bytes(plane))
        return folder / "z10.png", volume
    return write


def pillow(name, mode, reads_as_mode, **options):
    def write(folder):
        Image.fromarray(noise((17, 21, 3), np.uint8)).convert(mode).save(folder / name, **options)
        return folder / name, np.atleast_3d(Image.open(folder / name).convert(reads_as_mode))[None, None]
    return write


def j2k(dtype, channels, trailer=b""):
    def write(folder):
        plane = noise((35, 33, channels), dtype)
        Image.fromarray(plane.squeeze()).save(folder / "a.j2k")
        (folder / "a.j2k").write_bytes((folder / "a.j2k").read_bytes() + trailer)
        return folder / "a.j2k", plane[None, None]
    return write


def imaris(dtype, channels):
    def write(folder):
        def describe(group, **values):
            for name, value in values.items():
                group.attrs[name] = np.array(list(str(value)), "S1")

        volume = noise((2, 3, 7, 13, channels), dtype)
        with h5py.File(folder / "stack.ims", "w") as file:
            for frame, channel in np.ndindex(2, channels):
                group = file.create_group(f"DataSet/ResolutionLevel 0/TimePoint {frame}/Channel {channel}")
                group.create_dataset("Data", data=np.pad(volume[frame, ..., channel], (0, 3)), chunks=(4, 8, 8))
            describe(file.create_group("DataSetInfo/TimeInfo"), FileTimePoints=2)
            describe(file.create_group("DataSetInfo/Image"), X=13, Y=7, Z=3, Unit="um",
                     ExtMin0=1, ExtMin1=0, ExtMin2=0, ExtMax0=7.5, ExtMax1=14, ExtMax2=9)
        return folder / "stack.ims", volume
    return write


IMARIS_ATTRIBUTES = [b"FileTimePoints", b"X", b"Y", b"Z", b"Unit",
                     *(f"Ext{end}{axis}".encode() for end in ("Min", "Max") for axis in range(3))]


def attribute_messages(whole):
    """The attribute messages that h5py writes, of version 1: the message's own header, eight bytes of sizes, the name
    padded to eight bytes and then the datatype, dataspace and value."""
    spots = []
    for name in IMARIS_ATTRIBUTES:
        sizes = rb"\x01\x00" + re.escape(struct.pack("<H", len(name) + 1)) + rb"[\x00-\xff]{4}"
        for match in re.finditer(sizes + re.escape(name + b"\0"), whole):
            spots.append(range(match.start() - 8, min(len(whole), match.start() + 72)))
    assert spots, "no attribute message found"
    return spots


def chunk_dimensions(whole):
    """The chunk dimensions of the layout messages of the datasets that `imaris` writes, which the library trusts."""
    spots = [range(match.start(), match.end()) for match in re.finditer(struct.pack("<III", 4, 8, 8), whole)]
    assert spots, "no chunked layout found"
    return spots


def packed(name, pack, dtype, channels, reads_as=lambda volume: volume, **options):
    def write(folder):
        volume = noise((2, 3, 7, 13, channels), dtype)
        (folder / name).write_bytes(pack(volume, **options))
        return folder / name, reads_as(volume)
    return write


def lif(dtype, channels, reads_as=lambda volume: volume, **options):
    return packed("stack.lif", lif_bytes, dtype, channels, reads_as, **options)


def czi(dtype, channels, reads_as=lambda volume: volume, **options):
    return packed("stack.czi", czi_bytes, dtype, channels, lambda volume: reads_as(volume[:, :, ::-1]), **options)


def czi_tiles(frames, depth, channels):
    def write(folder):
        mosaic = czi_mosaic(folder / "tiles.czi", frames, depth, channels, np.uint16)
        return folder / "tiles.czi", mosaic[:, :, ::-1]
    return write


def dicom(dtype, channels=1, stored=None, reads_as=lambda volume: volume, **options):
    """One file of three frames, as thick as they lie apart."""
    def write(folder):
        volume = noise((1, 3, 33, 35, channels), dtype)
        volume >>= volume.itemsize * 8 - stored if stored else 0
        volume[0, 0, 0, 0] = volume.max() | 1
        decoded = write_dicom(folder / "scan.dcm", volume[0], stored=stored, **options)
        return folder / "scan.dcm", reads_as(decoded[None])
    return write


def dicom_series(positions, instances, order):
    """Files whose names say nothing, among those of another series and one that is no DICOM."""
    def write(folder):
        planes = noise((len(order), 1, 7, 13, 1), np.uint16)
        (folder / "s99.dcm").write_bytes(b"notes" * 99)
        for i, (z, instance) in enumerate(zip(positions, instances)):
            write_dicom(folder / f"s{2 * i}.dcm", planes[i], SeriesNumber=1, InstanceNumber=instance,
                        ImagePositionPatient=[0, 0, z], SliceLocation=z)
            if instance:
                write_dicom(folder / f"s{2 * i + 1}.dcm", ~planes[i], SeriesNumber=2, InstanceNumber=instance)
        return folder / "s0.dcm", planes[None, order, 0]
    return write


def dicom_studies(numbered):
    """A series beside one of another study, told apart only by their UIDs, both numbered 1 or neither numbered."""
    def write(folder):
        planes = noise((3, 1, 7, 13, 1), np.uint16)
        # Numbered alike, the other differs as another scanner's would; unnumbered, it would pass for more planes.
        other = noise((2, 1, 5, 6, 1), np.uint8) if numbered else noise((2, 1, 7, 13, 1), np.uint16, seed=2)
        number = dict(SeriesNumber=1) if numbered else {}
        for study, files in [("1", planes), ("2", other)]:
            for i, plane in enumerate(files):
                write_dicom(folder / f"study{study}_{i}.dcm", plane, InstanceNumber=i + 1, StudyID="1",
                            StudyInstanceUID=f"1.2.3.{study}", SeriesInstanceUID=f"1.2.3.{study}.1",
                            ImagePositionPatient=[0, 0, 2 * i], SliceLocation=2 * i, **number)
        return folder / "study1_1.dcm", planes[None, :, 0]
    return write


def lifted(volume):
    return (volume.astype(int) - volume.min()).astype(f"u{volume.itemsize}")


def stretched(volume):
    return (volume.astype(int) * 65535 // 4095).astype(np.uint16)


def every_case():
    for dtype in DATA_TYPES:
        for channels in range(1, 5):
            yield Case(f"TIFF {dtype.__name__} x{channels}", tiff(dtype, channels, frames=2))
    for signed, unsigned in [(np.int8, np.uint8), (np.int16, np.uint16), (np.int32, np.uint32)]:
        yield Case(f"TIFF {signed.__name__}", tiff(signed, reads_as=lambda volume, signed=signed, unsigned=unsigned: (
            volume.astype(np.int64) - np.iinfo(signed).min).astype(unsigned)))
    yield Case("TIFF stack", tiff(np.uint16), is_abused=True)
    yield Case("TIFF file per plane", tiff(np.uint16, file_per_plane=True))
    yield Case("TIFF big, big-endian", tiff(np.uint16, 2, bigtiff=True, byteorder=">"), is_abused=True)
    yield Case("TIFF deflated strips", tiff(np.uint16, 3, compression="zlib", rowsperstrip=2), is_abused=True)
    yield Case("TIFF LZW", pillow("a.tif", "RGB", "RGB", compression="tiff_lzw"))
    yield Case("TIFF one bit", tiff(bool, reads_as=lambda volume: volume * np.uint8(255)))
    yield Case("TIFF min-is-white", tiff(np.uint16, photometric="miniswhite", reads_as=np.invert))
    yield Case("TIFF palette", tiff(np.uint8, photometric="palette", colormap=noise((3, 256), np.uint16)))
    yield Case("TIFF six channels", tiff(np.uint8, 6, reads_as=lambda volume: volume[..., :4]))
    yield Case("TIFF chosen channels", tiff(np.uint16, 2, reads_as=lambda volume: volume[..., ::-1]),
               included_channels=(1, 0))
    yield Case("TIFF centimetres", tiff(np.uint8, resolution=(40000, 20000), resolutionunit="centimeter"),
               (250, 500, 250), "nm")
    yield Case("TIFF inches", tiff(np.uint8, resolution=(25400, 12700), resolutionunit="inch"), (1, 2, 1), "μm")
    yield Case("TIFF no unit", tiff(np.uint8, resolution=(4, 2), resolutionunit="none"), (0.25, 0.5, 0.25))

    for dtype in (np.uint8, np.uint16):
        yield Case(f"TIFF ImageJ hyperstack ZCYX {dtype.__name__}",
                   imagej(dtype, "ZCYX", (4, 3, 7, 13), spacing=2, unit="micron"), (0.25, 0.25, 2), "μm",
                   is_abused=dtype is np.uint16)
    yield Case("TIFF ImageJ hyperstack TZYX", imagej(np.uint16, "TZYX", (3, 4, 7, 13)), (0.25, 0.25, 0.25))
    yield Case("TIFF ImageJ hyperstack TZCYX, spacing in nm", imagej(np.uint8, "TZCYX", (2, 3, 2, 7, 13), spacing=50,
                                                                      unit="nm"), (0.25, 0.25, 50), "nm")
    # The spacing is in the description's unit whatever unit the resolution tags are in.
    yield Case("TIFF ImageJ spacing in centimetres, resolution per centimetre",
               imagej(np.uint8, "ZYX", (3, 7, 13), resolutionunit="centimeter", spacing=0.5, unit="cm"),
               (2.5, 2.5, 5), "mm")
    yield Case("TIFF ImageJ spacing in micrometres, resolution per inch",
               imagej(np.uint8, "ZYX", (3, 7, 13), resolution=(12700, 12700), resolutionunit="inch", spacing=3,
                      unit="micron"), (2, 2, 3), "μm")
    # A count of images that is no number says nothing of the pages.
    yield Case("TIFF ImageJ hyperstack whose image count is no number",
               hyperstack(np.uint8, "ZCYX", (3, 2, 7, 13), "stack.tif", lambda volume: volume, metadata=None,
                          description="ImageJ=1.11a\nimages=six\nchannels=2\nslices=3\nhyperstack=true\n"))
    yield Case("TIFF ImageJ hyperstack of six channels",
               imagej(np.uint8, "ZCYX", (2, 6, 7, 13), lambda volume: volume[..., :4]), (0.25, 0.25, 0.25))
    yield Case("OME-TIFF CZYX", ome(np.uint16, "CZYX", (3, 4, 7, 13), PhysicalSizeX=0.25, PhysicalSizeY=0.5,
                                    PhysicalSizeZ=2), (0.25, 0.5, 2), "μm", is_abused=True)
    yield Case("OME-TIFF TZCYX in mixed units",
               ome(np.uint8, "TZCYX", (2, 3, 2, 7, 13), PhysicalSizeX=250, PhysicalSizeXUnit="nm",
                   PhysicalSizeY=0.5, PhysicalSizeZ=0.002, PhysicalSizeZUnit="mm"), (250, 500, 2000), "nm")
    yield Case("OME-TIFF colour", ome(np.uint8, "ZYXS", (3, 7, 13, 3), photometric="rgb"))

    for dtype in DATA_TYPES[:2]:
        for channels in range(1, 5):
            yield Case(f"PNG {dtype.__name__} x{channels}", png(dtype, channels))
    yield Case("PNG palette", pillow("a.png", "P", "RGB"), is_abused=True)
    yield Case("PNG one bit", pillow("a.png", "1", "L"))

    yield Case("JPEG colour", pillow("a.jpg", "RGB", "RGB"), is_abused=True)
    yield Case("JPEG grey, progressive", pillow("a.JPEG", "L", "L", progressive=True))

    yield Case("JPEG 2000 colour", j2k(np.uint8, 3), verb="j2k", is_abused=True)
    yield Case("JPEG 2000 16-bit, bytes after it", j2k(np.uint16, 1, b"\xfe\xff\xdd\xe0" * 9), verb="j2k")

    for dtype, channels in [(np.uint8, 1), (np.uint16, 3), (np.uint32, 2), (np.float32, 4)]:
        name = f"{dtype.__name__} x{channels}"
        is_abused = channels == 3
        yield Case(f"Imaris {name}", imaris(dtype, channels), (0.5, 2, 3), "μm", is_abused=is_abused,
                   weak_spots=lambda whole: attribute_messages(whole) + chunk_dimensions(whole))
        yield Case(f"LIF {name}", lif(dtype, channels), (1e-6, 2e-6, 5e-6), is_abused=is_abused)
        yield Case(f"CZI {name}", czi(dtype, channels), (0.25, 0.5, 2), is_abused=is_abused)
    for name, write in {
        "whole channels": lif(np.uint8, 2, order="tczyx"),
        "interleaved colour": lif(np.uint8, 3, order="tzyxc"),
        "version 1, a block for each frame": lif(np.uint16, 2, version=1, block_per_frame=True),
        "five channels": lif(np.uint8, 5, lambda volume: volume[..., :4]),
    }.items():
        yield Case(f"LIF {name}", write, (1e-6, 2e-6, 5e-6))
    yield Case("CZI colour", czi(np.uint8, 3, is_colour=True), (0.25, 0.5, 2))
    yield Case("CZI mosaic", czi(np.uint16, 2, tile=4, origin=-900), (0.25, 0.5, 2))
    yield Case("CZI tiled 2 x 2", czi_tiles(1, 1, 1), (0.25, 0.5, 2))
    yield Case("CZI tiled 2 x 2, 2 planes, 2 frames, 2 channels", czi_tiles(2, 2, 2), (0.25, 0.5, 2))
    yield Case("CZI chosen channels", czi(np.uint8, 6, lambda volume: volume[..., [5, 0]]), (0.25, 0.5, 2),
               included_channels=(5, 0))

    for name, write, is_abused in [
        ("colour", dicom(np.uint8, 3), True),
        ("implicit", dicom(np.uint16, syntax=IMPLICIT), True),
        ("big-endian", dicom(np.uint16, syntax=BIG_ENDIAN), False),
        ("10 bits", dicom(np.uint16, stored=10), False),
        ("12 bits", dicom(np.uint16, stored=12, reads_as=stretched), False),
        ("signed bytes", dicom(np.int8, reads_as=lifted), False),
        ("signed 14 bits", dicom(np.int16, stored=14, reads_as=lifted), False),
        ("signed 12 bits", dicom(np.int16, stored=12, reads_as=lambda volume: stretched(lifted(volume))), False),
        ("JPEG", dicom(np.uint8, syntax=JPEG), True),
        ("JPEG 2000", dicom(np.uint16, syntax=JPEG_2000), True),
    ]:
        yield Case(f"DICOM {name}", write, (0.25, 0.5, 3), "mm", is_abused=is_abused)
    for name, write, z_spacing in [
        ("shuffled", dicom_series([5, 0, 7.5, 2.5], [2, 4, 1, 3], [1, 3, 0, 2]), 2.5),
        ("acquired odd slices first", dicom_series([0, 4, 2, 6], [1, 2, 3, 4], [0, 2, 1, 3]), 2),
        ("one instance number", dicom_series([4, 0, 2], [1, 1, 1], [1, 2, 0]), 2),
        ("no instance numbers", dicom_series([4, 0, 2], [None] * 3, [1, 2, 0]), 2),
        ("one position", dicom_series([0, 0, 0], [3, 1, 2], [1, 2, 0]), 3),
        ("beside another study's of the same number", dicom_studies(numbered=True), 2),
        ("beside another study's, neither numbered", dicom_studies(numbered=False), 2),
    ]:
        yield Case(f"DICOM series, {name}", write, (0.25, 0.5, z_spacing), "mm")


#: The formats whose readers take any box; the others read whole planes alone.
BOX_READERS = ("Imaris", "LIF", "CZI")

#: The parts of the cases, by the format that begins their names; OTHERS takes every other format.
PARTS = {"tiff": ("TIFF", "OME-TIFF"), "dicom": ("DICOM",), "volumes": BOX_READERS}
OTHERS = "others"
arguments = argparse.ArgumentParser(add_help=False)
arguments.add_argument("--part", choices=[*PARTS, OTHERS])
PART = arguments.parse_known_args()[0].part


def part_of(case):
    kind = case.name.split()[0]
    return next((part for part, kinds in PARTS.items() if kind in kinds), OTHERS)


def cases():
    """Those of the part being run; all of them without --part."""
    return (case for case in every_case() if PART in (None, part_of(case)))



class EveryReader(FolderTest):
    def read(self, case, path):
        result = probe(case.verb, path, path.parent / "out", *case.included_channels)
        self.assertIn(result.returncode, (0, REFUSED), result.stderr)
        return result

    def test_returns_the_voxels_and_spacing_that_were_written(self):
        for case in cases():
            with self.subTest(case.name):
                path, expected = case.write(self.new_folder())
                result = self.read(case, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                volume, description = load(path.parent / "out")
                self.assert_same(volume, expected)
                np.testing.assert_allclose(description["spacing"], case.spacing, rtol=1e-6)
                self.assertEqual(description["unit"], case.unit)

    def test_a_box_holds_its_own_voxels_or_is_refused_by_readers_of_whole_planes(self):
        for case in (case for case in cases() if case.verb == "read" and not case.included_channels):
            with self.subTest(case.name):
                path, expected = case.write(self.new_folder())
                frames, *extent, _ = expected.shape
                corner = [n // 3 for n in extent]
                size = [max(1, (n - c) * 2 // 3) for n, c in zip(extent, corner)]
                # In a single read of the last frame; the probe takes x first.
                result = probe("box", path, path.parent / "out", *corner[::-1], *size[::-1], frames - 1)
                if case.name.startswith(BOX_READERS):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    box = tuple(slice(c, c + s) for c, s in zip(corner, size))
                    self.assert_same(load(path.parent / "out")[0], expected[frames - 1:, *box])
                else:
                    self.assertEqual(result.returncode, REFUSED)
                    self.assertIn("not supported", result.stderr)

    def test_a_truncated_file_is_refused_by_name_unless_all_voxels_are_there(self):
        for case in (case for case in cases() if case.is_abused):
            path, expected = case.write(self.new_folder())
            whole = path.read_bytes()
            for length in {*range(0, len(whole), len(whole) // 25 + 1), len(whole) - 1}:
                with self.subTest(case.name, length=length):
                    path.write_bytes(whole[:length])
                    result = self.read(case, path)
                    if result.returncode == REFUSED:
                        self.assertRegex(result.stderr, f"(E: |Can not open file!).*{path.stem}")
                    else:
                        self.assert_same(load(path.parent / "out")[0], expected)

    def test_a_mutated_file_neither_crashes_nor_hangs(self):
        random = np.random.default_rng(7)
        for case in (case for case in cases() if case.is_abused):
            path, _ = case.write(self.new_folder())
            whole = np.fromfile(path, np.uint8)
            # The whole file, its start, and each weak spot in turn.
            reaches = [range(len(whole)), range(min(300, len(whole)))] + case.weak_spots(whole.tobytes())
            for attempt in range(max(25, 2 * len(reaches))):
                with self.subTest(case.name, attempt=attempt):
                    mutated = whole.copy()
                    reach = reaches[attempt % len(reaches)]
                    mutated[random.integers(reach.start, reach.stop, 3)] = random.integers(0, 256, 3)
                    mutated.tofile(path)
                    self.read(case, path)


@unittest.skipUnless(PART in (None, "tiff"), "run with the TIFF formats")
class ImageJUnits(FolderTest):
    def test_the_resolution_is_in_the_tags_unit_and_the_spacing_in_the_descriptions_and_a_conflict_is_said(self):
        """x and y are the tags' resolution in the tags' unit, as TIFF defines it and as ImageJ reads it where the
        description says um; where the description names another unit of length, in which ImageJ reads the tags'
        numbers, that is said."""
        conflict = "its resolution tags are in {} and its ImageJ description in {}; x and y are read in the tags' unit"
        for tag, resolution, unit, spacing, expected, expected_unit, notice in [
            ("centimeter", 4, "um", 2, (2.5, 2.5, 0.002), "mm", conflict.format("centimetres", "um")),
            ("centimeter", 4, "cm", 0.5, (2.5, 2.5, 5), "mm", None),
            ("centimeter", 4, None, 2, (2.5, 2.5, 20), "mm", None),
            ("inch", 12700, "micron", 3, (2, 2, 3), "μm", conflict.format("inches", "micron")),
            ("inch", 4, "inch", 1, (6.35, 6.35, 25.4), "mm", None),
            ("none", 4, "\\u00B5m", 2, (0.25, 0.25, 2), "μm", None),
            ("none", 4, "nm", None, (0.25, 0.25, 0.25), "nm", None),
            ("none", 4, "pixel", 2, (0.25, 0.25, 2), "", None),
        ]:
            with self.subTest(tag=tag, unit=unit):
                path = self.new_folder() / "stack.tif"
                metadata = {"axes": "ZYX", **({"unit": unit} if unit else {})}
                if spacing:
                    metadata["spacing"] = spacing
                tifffile.imwrite(path, noise((3, 7, 13), np.uint8), imagej=True, resolution=(resolution, resolution),
                                 resolutionunit=tag, metadata=metadata)
                result = probe("read", path, path.parent / "out")
                self.assertEqual(result.returncode, 0, result.stderr)
                description = load(path.parent / "out")[1]
                np.testing.assert_allclose(description["spacing"], expected, rtol=1e-6)
                self.assertEqual(description["unit"], expected_unit)
                said = [n for n in re.findall("^notice: (.*)$", result.stderr, re.M) if "resolution tags" in n]
                size = " × ".join(f"{value:g}" for value in expected)
                if notice is None:
                    self.assertEqual(said, [])
                else:
                    self.assertEqual(len(said), 1, said)
                    self.assertTrue(said[0].startswith(f"{path}: {notice}"), said)
                    self.assertTrue(said[0].endswith(f": {size} {expected_unit}"), said)


def described(description, **options):
    """Written as they stand, whatever tifffile would describe."""
    return dict(description=description, metadata=None, **options)


def ome_description(order="XYZCT", tiff_data=""):
    return ('<?xml version="1.0" encoding="UTF-8"?><OME xmlns="http://www.openmicroscopy.org/Schemas/OME/2016-06">'
            f'<Image ID="Image:0"><Pixels ID="Pixels:0" DimensionOrder="{order}" Type="uint8" SizeX="8" SizeY="8" '
            f'SizeZ="2" SizeC="1" SizeT="1">{tiff_data}</Pixels></Image></OME>')


@unittest.skipUnless(PART in (None, OTHERS), "run with the other formats")
class Refusals(FolderTest):
    def assert_refused(self, path, reason):
        result = probe("read", path, path.parent / "out")
        self.assertEqual(result.returncode, REFUSED)
        self.assertRegex(result.stderr, f"E: .*{reason}")

    def test_tiff_layouts_that_cannot_be_read_exactly(self):
        for reason, data, options in [
            ("Tile-mode", np.zeros((32, 32), np.uint8), dict(tile=(16, 16))),
            ("separated mode", np.zeros((3, 8, 8), np.uint8), dict(planarconfig="separate", photometric="rgb")),
            ("Does not support 64 bits per sample", np.zeros((8, 8), np.float64), {}),
            ("counts 6 planes, but it holds 2 pages", np.zeros((2, 8, 8), np.uint8),
             described("ImageJ=1.11a\nimages=6\nchannels=3\nslices=2\nhyperstack=true\n")),
            ("counts 2 channels, and its pages hold 3 samples", np.zeros((2, 8, 8, 3), np.uint8),
             described("ImageJ=1.11a\nimages=2\nchannels=2\n", photometric="rgb")),
            ("dimension order XYZZT cannot be followed", np.zeros((2, 8, 8), np.uint8),
             described(ome_description("XYZZT"))),
            ("does not say on which page each plane lies", np.zeros((2, 8, 8), np.uint8),
             described(ome_description(tiff_data='<TiffData IFD="0" PlaneCount="1"/>'))),
        ]:
            with self.subTest(reason):
                path = self.new_folder() / "a.tif"
                tifffile.imwrite(path, data, **options)
                self.assert_refused(path, f"a.tif.*{reason}")

    def test_a_page_of_a_plain_stack_unlike_its_first(self):
        """Every page of a plain stack is a plane, so one of another size or type that is not marked as reduced is no
        page that could be left out."""
        plane, smaller = noise((8, 8), np.uint8), noise((4, 4), np.uint8)
        for name, pages in [("smaller last", [plane, plane, smaller]), ("smaller first", [smaller, plane, plane]),
                            ("larger", [plane, noise((16, 16), np.uint8)]),
                            ("16-bit", [plane, noise((8, 8), np.uint16)]),
                            ("RGB", [plane, noise((8, 8, 3), np.uint8)])]:
            with self.subTest(name):
                path = self.new_folder() / "a.tif"
                with tifffile.TiffWriter(path) as tiff:
                    for page in pages:
                        tiff.write(page, contiguous=False, metadata=None)
                self.assert_refused(path, r"a\.tif: its size or type differs from the first plane's")

    def test_czi_sub_blocks_that_are_not_plain_pixels(self):
        for reason, options in [("Compressed", dict(compression=4)), ("Pyramid", dict(stored_width=6)),
                                ("does not match", dict(missing_bytes=1))]:
            with self.subTest(reason):
                path, _ = czi(np.uint8, 1, **options)(self.new_folder())
                self.assert_refused(path, f"stack.czi.*{reason}")

    def test_a_dicom_slice_that_differs_from_the_first(self):
        folder = self.new_folder()
        for number, width in [(1, 8), (2, 9)]:
            write_dicom(folder / f"z{number}.dcm", np.zeros((1, 8, width, 1), np.uint8), InstanceNumber=number)
        self.assert_refused(folder / "z1.dcm", "z2.*differs")

    def test_a_dicom_series_with_a_file_cut_short(self):
        """Refused by the cut file's name, unless what is left of it tells that it belongs to another series; a file
        that is not DICOM at all is still passed over."""
        for cut, series, refused in [(0.5, "1.2.3.1", True), (26, "1.2.3.1", True), (61, "1.2.3.1", True),
                                     (0.5, "1.2.3.9", False)]:
            with self.subTest(cut=cut, series=series):
                folder = self.new_folder()
                planes = noise((3, 1, 7, 13, 1), np.uint16)
                for i, plane in enumerate(planes):
                    write_dicom(folder / f"s{i}.dcm", plane, SeriesNumber=1, InstanceNumber=i + 1,
                                SeriesInstanceUID="1.2.3.1", ImagePositionPatient=[0, 0, 3 * i], SliceLocation=3 * i)
                write_dicom(folder / "cut.dcm", planes[1], SeriesNumber=1, InstanceNumber=4,
                            SeriesInstanceUID=series)
                whole = (folder / "cut.dcm").read_bytes()
                (folder / "cut.dcm").write_bytes(whole[:int(cut * len(whole)) if cut < 1 else cut])
                (folder / "notes.dcm").write_bytes(b"notes" * 99)
                if refused:
                    self.assert_refused(folder / "s0.dcm", "cut.dcm")
                    continue
                result = probe("read", folder / "s0.dcm", folder / "out")
                self.assertEqual(result.returncode, 0, result.stderr)
                volume, description = load(folder / "out")
                self.assert_same(volume, planes[None, :, 0])
                self.assertEqual(description["spacing"][2], 3)

    def test_formats_whose_vendor_library_is_missing(self):
        for name in ("a.nd2", "a.vsi", "a.oir", "a.sld"):
            path = self.new_folder() / name
            path.touch()
            self.assert_refused(path, f"{name}.*not available")

    def test_a_plane_that_differs_from_the_first(self):
        for extension in ("tif", "png", "jpg"):
            for odd_one in (Image.new("L", (9, 8)), Image.new("RGB", (8, 8))):
                with self.subTest(extension, odd_one=odd_one):
                    folder = self.new_folder()
                    Image.new("L", (8, 8)).save(folder / f"z1.{extension}")
                    odd_one.save(folder / f"z2.{extension}")
                    self.assert_refused(folder / f"z1.{extension}", "z2.*differs")


unittest.main(argv=[sys.argv[0], *arguments.parse_known_args()[1]])
