"""DICOM series as scanners write them, through pydicom: their spacing along the slice normal and the gaps in it, and
the other series that a folder holds, which are named when they are left out and refused when they are mixed."""
import re
import subprocess
import sys
import unittest
from pathlib import Path

import numpy as np
import pydicom

sys.path.insert(0, str(Path(__file__).parents[1] / "probe"))
from packers import BIG_ENDIAN, IMPLICIT, write_dicom
from probe import PROGRAMS, REFUSED, FolderTest, load, noise, probe

AXIAL = [1, 0, 0, 0, 1, 0]
SAGITTAL = [0, 1, 0, 0, 0, -1]
# Tilted by 30 degrees about x, as a gantry tilts.
TILTED = [1, 0, 0, 0, np.cos(np.pi / 6), -np.sin(np.pi / 6)]


def normal_of(orientation):
    return np.cross(orientation[:3], orientation[3:])


def turned(orientation, degrees, axis=(1, 2, 3)):
    """Rows and columns turned by so many degrees about an axis, oblique unless it is given, as a head turns in the
    scanner, and rounded as writers round them."""
    axis, angle = np.array(axis) / np.linalg.norm(axis), np.radians(degrees)

    def turn(direction):
        return (direction * np.cos(angle) + np.cross(axis, direction) * np.sin(angle) +
                axis * np.dot(axis, direction) * (1 - np.cos(angle)))

    return [round(float(value), 6) for value in [*turn(np.array(orientation[:3])), *turn(np.array(orientation[3:]))]]


def give_text(data, keyword, text, vr="DS"):
    """The element as the text stands, which pydicom would not write where it is no value of its kind."""
    tag = pydicom.datadict.tag_for_keyword(keyword)
    value = text.encode() + b" " * (len(text) % 2)
    data[tag] = pydicom.dataelem.RawDataElement(pydicom.tag.Tag(tag), vr, len(value), value, 0, False, True)


def rewrite(path, **texts):
    """Gives the file's elements those texts."""
    data = pydicom.dcmread(path)
    for keyword, text in texts.items():
        give_text(data, keyword, text)
    data.save_as(path)


def write_series(folder, distances, orientation=AXIAL, instances=None, name="s", drift=0, shear=0, **elements):
    """Planes at those distances along the normal, each `shear` mm further along its rows than the last and turned
    `drift` degrees from it; 1 mm thick, and without Slice Location unless it is given. Returns the planes in the
    order of the distances."""
    planes = noise((len(distances), 1, 7, 13, 1), np.uint16, seed=len(distances))
    row = np.array(orientation[:3])
    for i, distance in enumerate(distances):
        position = distance * normal_of(orientation) + shear * i * row + [-120, 80, 40]
        write_dicom(folder / f"{name}{i:02}.dcm", planes[i], InstanceNumber=instances[i] if instances else i + 1,
                    ImagePositionPatient=[round(float(p), 4) for p in position],
                    ImageOrientationPatient=turned(orientation, drift * i) if drift else orientation,
                    SliceThickness=1.0, **elements)
    return planes[None, :, 0]


def spacing_by_pydicom(folder, pattern="*.dcm"):
    """The usual step between the files' positions along the first one's normal, as pydicom reads them."""
    files = [pydicom.dcmread(path) for path in sorted(folder.glob(pattern))]
    normal = normal_of([float(value) for value in files[0].ImageOrientationPatient])
    distances = sorted(np.dot([float(value) for value in file.ImagePositionPatient], normal) for file in files)
    steps = np.diff(distances)
    return np.sort(steps)[(len(steps) - 1) // 2]


def notices(result):
    return re.findall(r"^notice: (.*)$", result.stderr, re.MULTILINE)


class ProbedFolderTest(FolderTest):
    """Reads the series of a file through the probe, which must succeed."""

    def read(self, path):
        result = probe("read", path, path.parent / "out")
        self.assertEqual(result.returncode, 0, result.stderr)
        return (*load(path.parent / "out"), notices(result))


class Spacing(ProbedFolderTest):
    def test_comes_from_the_positions_along_the_slice_normal(self):
        """Each slice lies further along its rows than the last, as well, which is told."""
        for name, orientation, instances in [("axial", AXIAL, None), ("tilted", TILTED, None),
                                             ("sagittal, numbered from the far end", SAGITTAL, [5, 4, 3, 2, 1])]:
            with self.subTest(name):
                folder = self.new_folder()
                expected = write_series(folder, [0, 2.5, 5, 7.5, 10], orientation, instances, shear=0.7)
                volume, description, told = self.read(folder / "s00.dcm")
                self.assert_same(volume, expected)
                self.assertAlmostEqual(spacing_by_pydicom(folder), 2.5, places=3)
                np.testing.assert_allclose(description["spacing"], [0.25, 0.5, spacing_by_pydicom(folder)], rtol=1e-4)
                self.assertEqual(description["unit"], "mm")
                self.assertEqual(len(told), 1, told)
                self.assertRegex(told[0], r"are sheared by 15\.6 degrees: each lies 0\.7 mm along its rows from the "
                                          r"last, as well as 2\.50?\d* mm along their normal\. The project stacks them "
                                          r"straight along their normal and does not correct the shear$")

    def test_a_missing_slice_is_told(self):
        folder = self.new_folder()
        expected = write_series(folder, [0, 2.5, 5, 10, 12.5], SliceLocation=None)
        volume, description, told = self.read(folder / "s00.dcm")
        self.assert_same(volume, expected)
        self.assertAlmostEqual(description["spacing"][2], 2.5, places=4)
        self.assertEqual(len(told), 1)
        self.assertRegex(told[0], r"step 2\.5 mm along their normal, but 5 mm from s02\.dcm to s03\.dcm, where 1 "
                                  r"slice is missing")

    def test_slices_that_share_a_position_keep_their_place_along_the_normal(self):
        """Of the two, the first acquired comes first; the others follow their positions, whatever their numbers."""
        folder = self.new_folder()
        expected = write_series(folder, [0, 2, 4, 4, 6, 8, 10], TILTED, [7, 3, 5, 1, 6, 2, 4], SliceLocation=9.0)
        volume, description, told = self.read(folder / "s00.dcm")
        self.assert_same(volume, expected[:, [0, 1, 3, 2, 4, 5, 6]])
        self.assertAlmostEqual(description["spacing"][2], spacing_by_pydicom(folder), places=3)
        self.assertEqual(len(told), 1, told)
        self.assertRegex(told[0], r"share a position along their normal: s03\.dcm and s02\.dcm at [-\d.]+ mm\. Those "
                                  r"that share one are read in the order of their instance numbers")

    def test_files_of_many_frames_give_them_all_in_their_order(self):
        """Three files of four frames, each at the position of its first frame, numbered and named out of order."""
        folder = self.new_folder()
        frames = noise((3, 4, 7, 13, 1), np.uint16, seed=3)
        normal = normal_of(TILTED)
        for name, place, instance in [("a", 2, 1), ("b", 0, 3), ("c", 1, 2)]:
            write_dicom(folder / f"{name}.dcm", frames[place], InstanceNumber=instance, ImageOrientationPatient=TILTED,
                        ImagePositionPatient=[round(float(p), 4) for p in 4 * 1.5 * place * normal])
        volume, description, told = self.read(folder / "a.dcm")
        by_pydicom = sorted((np.dot([float(v) for v in file.ImagePositionPatient], normal), file.pixel_array)
                            for file in map(pydicom.dcmread, folder.glob("*.dcm")))
        self.assert_same(volume, np.concatenate([pixels for _, pixels in by_pydicom])[None, ..., None])
        self.assertAlmostEqual(description["spacing"][2], 1.5, places=3)
        self.assertEqual(told, [])


#: Of a head, as so many square pixels of so many millimetres: the slices' centres lie 120 mm from their corners along
#: their rows and their columns.
HEAD_FIELD = (16, 16)
#: Of a head, in pixels of a millimetre, as scanners write it; its centre lies 127.5 mm from its corner.
FINE_HEAD_FIELD = (256, 1)


def write_turning(folder, count, spacing, degrees, axis, interleaved=False, field=HEAD_FIELD):
    """Slices of a head's field, `spacing` apart at their centres, each turned `degrees` about `axis` through the
    isocentre, their middle, from the one acquired before it: in their order, or the even ones and then the odd ones,
    as their instance numbers say. Returns the planes in their order."""
    acquired = sorted(range(count), key=lambda i: (i % 2, i)) if interleaved else list(range(count))
    pixels, pixel_spacing = field
    half = (pixels - 1) / 2 * pixel_spacing
    planes = noise((count, 1, pixels, pixels, 1), np.uint16, seed=count)
    for time, i in enumerate(acquired):
        orientation = turned(AXIAL, degrees * time, axis)
        rows, columns = np.array(orientation[:3]), np.array(orientation[3:])
        centre = [-3, 20, 40] + (i - (count - 1) / 2) * spacing * normal_of(orientation)
        write_dicom(folder / f"s{i:02}.dcm", planes[i], InstanceNumber=time + 1, ImageOrientationPatient=orientation,
                    ImagePositionPatient=[round(float(p), 4) for p in centre - half * rows - half * columns],
                    PixelSpacing=[pixel_spacing] * 2)
    return planes[None, :, 0]


class Geometry(ProbedFolderTest):
    def test_a_series_that_turns_about_the_isocentre_is_spaced_at_the_slices_centres(self):
        """Their corners move along the normal by half the field for each radian of the turn. Their centres lie on an
        arc, which is no shear, though a line fits it within half a millimetre."""
        for name, count, spacing, degrees, axis, interleaved, field in [
            ("a nod of 0.2 degrees a slice at 3 mm", 30, 3, 0.2, (1, 0, 0), False, HEAD_FIELD),
            ("0.05 degrees a slice at 1 mm", 40, 1, 0.05, (1, 0, 0), False, HEAD_FIELD),
            ("0.05 degrees a slice at 1 mm, in pixels of 1 mm", 40, 1, 0.05, (1, 0, 0), False, FINE_HEAD_FIELD),
            ("0.05 degrees a slice at 1 mm, interleaved", 31, 1, 0.05, (1, 0, 0), True, HEAD_FIELD),
            ("0.3 degrees a slice about an oblique axis at 2 mm", 20, 2, 0.3, (1, 2, 3), False, HEAD_FIELD),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                expected = write_turning(folder, count, spacing, degrees, axis, interleaved, field)
                volume, description, told = self.read(folder / "s00.dcm")
                self.assert_same(volume, expected)
                self.assertAlmostEqual(description["spacing"][2], spacing, delta=spacing / 1000)
                self.assertEqual(told, [])

    def test_a_ct_of_a_tilted_gantry_keeps_its_voxels_and_is_said_to_be_sheared(self):
        """Each slice 2.5 mm further along the table than the last, tilted about its rows."""
        for degrees, shift in [(0, None), (15, "-0.647"), (-20, "0.855"), (27, "-1.13")]:
            with self.subTest(degrees=degrees):
                folder = self.new_folder()
                tilt = np.radians(degrees)
                orientation = [1, 0, 0, 0, round(np.cos(tilt), 6), round(-np.sin(tilt), 6)]
                planes = noise((8, 1, 7, 13, 1), np.uint16, seed=degrees + 30)
                for i, plane in enumerate(planes):
                    write_dicom(folder / f"s{i}.dcm", plane, InstanceNumber=i + 1, ImageOrientationPatient=orientation,
                                ImagePositionPatient=[-120, -120, 2.5 * i])
                volume, description, told = self.read(folder / "s0.dcm")
                self.assert_same(volume, planes[None, :, 0])
                spacing = 2.5 * np.cos(tilt)
                self.assertAlmostEqual(description["spacing"][2], spacing, places=4)
                if shift is None:
                    self.assertEqual(told, [])
                    continue
                self.assertEqual(len(told), 1, told)
                self.assertRegex(told[0], rf"are sheared by {abs(degrees)} degrees: each lies {shift} mm along its "
                                          rf"columns from the last, as well as {spacing:.4f}\d* mm along their "
                                          r"normal\. The project stacks them straight along their normal and does not "
                                          r"correct the shear$")


    def test_an_oblique_series_without_a_usable_orientation_is_stacked_along_z_and_said(self):
        nan = "NaN\\NaN\\NaN\\NaN\\NaN\\NaN"
        for text, texts_told in [
            (None, []), ("0\\0\\0\\0\\0\\0", []), ("1\\0\\0\\1\\0\\0", []),
            (nan, [f's00.dcm, s01.dcm, s02.dcm and 2 more give an Image Orientation (Patient) of "{nan}", whose '
                   "values are no finite numbers; the project takes the cosines as (0, 0, 0) and (0, 0, 0)"]),
        ]:
            with self.subTest(orientation=text):
                folder = self.new_folder()
                planes = write_series(folder, [0, 3, 6, 9, 12], TILTED)
                for path in folder.glob("s*.dcm"):
                    if text is None:
                        data = pydicom.dcmread(path)
                        del data.ImageOrientationPatient
                        data.save_as(path)
                    else:
                        rewrite(path, ImageOrientationPatient=text)
                volume, description, told = self.read(folder / "s00.dcm")
                self.assert_same(volume, planes)
                positions = np.array([[float(p) for p in pydicom.dcmread(path).ImagePositionPatient]
                                      for path in sorted(folder.glob("s*.dcm"))])
                steps = np.diff(positions, axis=0)
                along_z, along_line = steps[:, 2].mean(), np.linalg.norm(steps, axis=1)
                self.assertAlmostEqual(description["spacing"][2], along_z, places=4)
                self.assertEqual(told[1:], texts_told)
                said = re.fullmatch(r"No slice of the DICOM series of \S+ gives a usable Image Orientation "
                                    r"\(Patient\), so the project stacks them as axial slices, (\S+) mm apart along "
                                    r"z; but their positions step (\S+) mm along a line (\S+) degrees from z, each "
                                    r"lying (\S+) mm along y from the last as well, as those of an oblique series do",
                                    told[0])
                self.assertIsNotNone(said, told)
                np.testing.assert_allclose([float(value) for value in said.groups()],
                                           [along_z, along_line.mean(), 30, steps[:, 1].mean()],
                                           rtol=1e-3)

        # A sagittal one lies at one place along z.
        folder = self.new_folder()
        planes = write_series(folder, [0, 3, 6, 9, 12], SAGITTAL)
        for path in folder.glob("s*.dcm"):
            rewrite(path, ImageOrientationPatient="0\\0\\0\\0\\0\\0")
        volume, description, told = self.read(folder / "s00.dcm")
        self.assert_same(volume, planes)
        self.assertEqual(len(told), 2, told)
        self.assertRegex(told[0], r"share a position along their normal: s00\.dcm, s01\.dcm, s02\.dcm and 2 more at ")
        self.assertRegex(told[1], r"gives a usable Image Orientation \(Patient\), so the project stacks them as axial "
                                  r"slices along z; but their positions lie at one place along z and up to 12 mm "
                                  r"apart across it, as those of a sagittal or a coronal series do$")


def to_digits(value, digits):
    """As a writer of so many significant digits gives a cosine."""
    return float(f"{value:.{digits}g}")


def write_at_places(folder, places, digits=6, decimals=4, field=HEAD_FIELD):
    """Slices of a head's field, one a (centre, rows, columns) in the order of their instance numbers, their cosines to
    `digits` significant digits and their positions to `decimals` decimals. Returns the planes in that order."""
    pixels, pixel_spacing = field
    half = (pixels - 1) / 2 * pixel_spacing
    planes = noise((len(places), 1, pixels, pixels, 1), np.uint16, seed=len(places))
    for i, (centre, rows, columns) in enumerate(places):
        corner = np.asarray(centre) - half * np.asarray(rows) - half * np.asarray(columns)
        write_dicom(folder / f"s{i:03}.dcm", planes[i], InstanceNumber=i + 1, PixelSpacing=[pixel_spacing] * 2,
                    ImageOrientationPatient=[to_digits(v, digits) for v in [*rows, *columns]],
                    ImagePositionPatient=[f"{p:.{decimals}f}" for p in corner])
    return planes[:, 0]


def rotation_about(axis, degrees):
    axis, angle = np.array(axis) / np.linalg.norm(axis), np.radians(degrees)
    cross = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(angle) * cross + (1 - np.cos(angle)) * cross @ cross


def as_far_as(element, text, read):
    """What a notice says a file gives of a text that is a number only as far as `read`."""
    article = "an" if element[0] in "AEIOU" else "a"
    numbers = "whose values are numbers" if "\\" in read else "which is a number"
    return f'{article} {element} of "{text}", {numbers} only as far as "{read}"'


def not_read(element, text, said):
    """What a notice says a file gives of a text of which a value is not read, as `said` of it."""
    return f'an {element} of "{text}", whose {said}'


def texts_told(told):
    """The notices of what files give that is not taken as given, and what is taken instead."""
    return [notice for notice in told if "; the project takes the" in notice]


class Texts(ProbedFolderTest):
    """Texts of a file's geometry that go on past the numbers that they start with, as a writer of decimal commas
    writes them, or one that adds to a number: each is taken as far as it is a number, as every build took it, and
    the conversion says so; a position's last digit is that of the number that is taken. A coordinate or a cosine that
    is no number, or none that a float holds, or is not given, is taken as 0, as every build took it, and told."""

    def read_texts(self, count, texts, without=()):
        """Slices 3 mm apart, each given the texts that `texts` gives it; returns the description and the notices."""
        folder = self.new_folder()
        planes = write_series(folder, [3 * i for i in range(count)])
        for i, path in enumerate(sorted(folder.glob("s*.dcm"))):
            data = pydicom.dcmread(path)
            for keyword, text in texts(i).items():
                give_text(data, keyword, text)
            for keyword in without:
                del data[keyword]
            data.save_as(path)
        volume, description, told = self.read(folder / "s00.dcm")
        self.assert_same(volume, planes)
        return description, told

    def test_each_is_taken_as_far_as_it_is_a_number_and_told(self):
        position = "Image Position (Patient)"
        cosines = "0,939693\\0\\-0,34202\\0\\1\\0"
        all_give = "s00.dcm, s01.dcm, s02.dcm and 13 more give "
        for name, texts, without, spacing, said in [
            ("a z that goes on as \"-22.5.e5\"", lambda i: {"ImagePositionPatient": f"-120\\80\\{3 * i - 22.5}.e5"},
             (), [0.25, 0.5, 3],
             "s00.dcm gives " + as_far_as(position, "-120\\80\\-22.5.e5", "-120\\80\\-22.5") + ", s01.dcm " +
             as_far_as(position, "-120\\80\\-19.5.e5", "-120\\80\\-19.5") + ", s02.dcm " +
             as_far_as(position, "-120\\80\\-16.5.e5", "-120\\80\\-16.5") +
             " and 13 more files the like; the project takes the position as (-120, 80, -22.5) mm, the position as "
             "(-120, 80, -19.5) mm, the position as (-120, 80, -16.5) mm and 13 more"),
            ("a z that goes on as \"-22.5+5e9\"", lambda i: {"ImagePositionPatient": f"0\\0\\{3 * i - 22.5}+5e9"},
             (), [0.25, 0.5, 3], None),
            ("decimal commas", lambda i: {"ImagePositionPatient": f"-7,75\\-7,75\\{3 * i},5", "SliceThickness": "2,5"},
             (), [0.25, 0.5, 3],
             "s00.dcm gives " + as_far_as("Slice Thickness", "2,5", "2") + " and " +
             as_far_as(position, "-7,75\\-7,75\\0,5", "-7\\-7\\0") + ", s01.dcm " +
             as_far_as("Slice Thickness", "2,5", "2") + " and " +
             as_far_as(position, "-7,75\\-7,75\\3,5", "-7\\-7\\3") + ", s02.dcm " +
             as_far_as("Slice Thickness", "2,5", "2") + " and " +
             as_far_as(position, "-7,75\\-7,75\\6,5", "-7\\-7\\6") +
             " and 13 more files the like; the project takes the thickness as 2 mm, the position as (-7, -7, 0) mm, "
             "the position as (-7, -7, 3) mm and 14 more"),
            ("cosines of decimal commas", lambda i: {"ImageOrientationPatient": cosines}, (), [0.25, 0.5, 3],
             all_give + as_far_as("Image Orientation (Patient)", cosines, "0\\0\\-0\\0\\1\\0") +
             "; the project takes the cosines as (0, 0, 0) and (0, 1, 0)"),
            ("a Pixel Spacing that goes on", lambda i: {"PixelSpacing": "0.5abc\\0.5"}, (), [0.5, 0.5, 3],
             all_give + as_far_as("Pixel Spacing", "0.5abc\\0.5", "0.5\\0.5") +
             "; the project takes the height and width of its pixels as 0.5 and 0.5 mm"),
            ("a Pixel Spacing of a point after its exponent", lambda i: {"PixelSpacing": "1e5.5\\1e5.5"}, (),
             [1e5, 1e5, 3], all_give + as_far_as("Pixel Spacing", "1e5.5\\1e5.5", "1e5\\1e5") +
             "; the project takes the height and width of its pixels as 100000 and 100000 mm"),
            ("a Slice Thickness of two points, which spaces slices without positions",
             lambda i: {"SliceThickness": "1.2.3"}, ("ImagePositionPatient",), [0.25, 0.5, 1.2],
             all_give + as_far_as("Slice Thickness", "1.2.3", "1.2") + "; the project takes the thickness as 1.2 mm"),
            ("a Spacing Between Slices and a Grid Frame Offset Vector, which the positions leave unused",
             lambda i: {"SpacingBetweenSlices": "3,5", "GridFrameOffsetVector": "0,0\\3,5"}, (), [0.25, 0.5, 3], ""),
            # Padding, a sign, a bare point and further values that are numbers do not go on past the number.
            ("padding, a sign and a bare point", lambda i: {"ImagePositionPatient": f" -120 \\+80.\\{3 * i}. ",
                                                            "SliceThickness": " +.5"}, (), [0.25, 0.5, 3], ""),
            ("further values", lambda i: {"PixelSpacing": "0.5\\0.5\\0.7abc", "SliceThickness": "2.5\\3"}, (),
             [0.5, 0.5, 3], ""),
            # A coordinate or a cosine that is not read is taken as 0, as every build took it, and told.
            ("a coordinate of no number", lambda i: {"ImagePositionPatient": f"abc\\80\\{40 + 3 * i}"}, (),
             [0.25, 0.5, 3],
             "s00.dcm gives " + not_read(position, "abc\\80\\40", "first value is no finite number") + ", s01.dcm " +
             not_read(position, "abc\\80\\43", "first value is no finite number") + ", s02.dcm " +
             not_read(position, "abc\\80\\46", "first value is no finite number") +
             " and 13 more files the like; the project takes the position as (0, 80, 40) mm, the position as "
             "(0, 80, 43) mm, the position as (0, 80, 46) mm and 13 more"),
            ("an empty coordinate", lambda i: {"ImagePositionPatient": f"-120\\\\{40 + 3 * i}"}, (), [0.25, 0.5, 3],
             "s00.dcm gives " + not_read(position, "-120\\\\40", "second value is no finite number") + ", s01.dcm " +
             not_read(position, "-120\\\\43", "second value is no finite number") + ", s02.dcm " +
             not_read(position, "-120\\\\46", "second value is no finite number") +
             " and 13 more files the like; the project takes the position as (-120, 0, 40) mm, the position as "
             "(-120, 0, 43) mm, the position as (-120, 0, 46) mm and 13 more"),
            ("a coordinate beyond a float, and one that goes on",
             lambda i: {"ImagePositionPatient": f"1.5e39\\80,5\\{40 + 3 * i}"}, (), [0.25, 0.5, 3],
             "s00.dcm gives " + as_far_as(position, "1.5e39\\80,5\\40", "1.5e39\\80\\40") +
             " and whose first value lies beyond what a float holds, s01.dcm " +
             as_far_as(position, "1.5e39\\80,5\\43", "1.5e39\\80\\43") +
             " and whose first value lies beyond what a float holds, s02.dcm " +
             as_far_as(position, "1.5e39\\80,5\\46", "1.5e39\\80\\46") +
             " and whose first value lies beyond what a float holds and 13 more files the like; the project takes the "
             "position as (0, 80, 40) mm, the position as (0, 80, 43) mm, the position as (0, 80, 46) mm and 13 more"),
            ("a position of padding alone, which places every slice at one position",
             lambda i: {"ImagePositionPatient": "  "}, (), [0.25, 0.5, 1],
             all_give + "an empty Image Position (Patient); the project takes the position as (0, 0, 0) mm"),
            ("cosines of no number and not given", lambda i: {"ImageOrientationPatient": "1\\0\\inf\\0\\1"}, (),
             [0.25, 0.5, 3],
             all_give + not_read("Image Orientation (Patient)", "1\\0\\inf\\0\\1",
                                 "third value is no finite number and whose sixth value is not given") +
             "; the project takes the cosines as (1, 0, 0) and (0, 1, 0)"),
            # A number below what a float holds is read as 0, as it stands; further values are not looked at.
            ("a coordinate below a float, and a fourth of no number",
             lambda i: {"ImagePositionPatient": f"1e-50\\80\\{40 + 3 * i}\\abc"}, (), [0.25, 0.5, 3], ""),
        ]:
            with self.subTest(name):
                description, told = self.read_texts(16, texts, without)
                np.testing.assert_allclose(description["spacing"], spacing, rtol=1e-6)
                if said is None:
                    self.assertEqual(len(texts_told(told)), 1, told)
                else:
                    self.assertEqual(texts_told(told), [said] if said else [])


    def test_only_what_is_taken_of_an_enhanced_files_pixel_measures_is_told(self):
        """Those of its functional groups are taken where the top level gives none."""
        for top_level, said in [
            (False, ["e.dcm gives " + as_far_as("Pixel Spacing", "0.6abc\\0.3", "0.6\\0.3") +
                     "; the project takes the height and width of its pixels as 0.6 and 0.3 mm"]),
            (True, []),
        ]:
            with self.subTest(top_level=top_level):
                path = self.new_folder() / "e.dcm"
                frames = write_enhanced(path, pydicom.uid.ExplicitVRLittleEndian, "shared", False, top_level)
                data = pydicom.dcmread(path)
                give_text(data.SharedFunctionalGroupsSequence[0].PixelMeasuresSequence[0], "PixelSpacing",
                          "0.6abc\\0.3")
                data.save_as(path)
                volume, description, told = self.read(path)
                self.assert_same(volume, frames[None])
                np.testing.assert_allclose(description["spacing"][:2], [0.25, 0.5] if top_level else [0.3, 0.6])
                self.assertEqual([notice for notice in told if "only as far as" in notice], said)


class Places(ProbedFolderTest):
    """Slices at one position, as echoes, phases and repeats lie, whose writer worked their cosines and positions out
    apart and rounded them, lie at one place: they are read in the order of their instance numbers there, spaced by the
    step from one position to the next, and said to share it."""

    def assert_places(self, folder, planes, order, spacing, first_shared):
        volume, description, told = self.read(folder / "s000.dcm")
        self.assert_same(volume, planes[order][None, ...])
        self.assertAlmostEqual(description["spacing"][2], spacing, delta=spacing / 1000)
        self.assertEqual(len(told), 1, told)
        self.assertRegex(told[0], r"share a position along their normal: " + first_shared)

    def test_echoes_whose_cosines_are_worked_out_anew_lie_at_one_place(self):
        """Two echoes at each of 6 positions of an oblique stack, their cosines of 5 digits, the second echo's each
        moved by less than that digit before it is rounded, as where it was worked out anew."""
        for name, degrees, axis in [("oblique", 20, (1, 2, 3)), ("near axial", 0.5, (1, 0, 0))]:
            with self.subTest(name):
                folder = self.new_folder()
                turn = rotation_about(axis, degrees)
                rows, columns = turn @ [1, 0, 0], turn @ [0, 1, 0]
                normal = np.cross(rows, columns)
                places = [([-3, 20, 40] + 2.5 * p * normal, rows + nudge, columns + nudge)
                          for p in range(6) for nudge in (0, 4e-6)]
                planes = write_at_places(folder, places, digits=5, decimals=3)
                self.assert_places(folder, planes, list(range(12)), 2.5, r"s000\.dcm and s001\.dcm at")

    def test_echoes_a_last_digit_apart_lie_at_one_place_and_slices_that_step_by_one_are_steps(self):
        """The last digit of each coordinate of a position, as its text gives it: two echoes at each of 6 axial
        positions 2.5 mm apart, the second's z a digit of 3 decimals further, where x is written to 5, as a writer of
        six significant digits writes them; and 30 slices 0.001 mm apart, their positions written from floats with the
        zeros that end them dropped, as a lab's script exports a microscope's stack."""
        folder = self.new_folder()
        planes = noise((12, 1, 7, 13, 1), np.uint16, seed=12)
        for i in range(12):
            z = f"{123.456 + 2.5 * (i // 2) + 0.001 * (i % 2):.3f}"
            write_dicom(folder / f"s{i:03}.dcm", planes[i], InstanceNumber=i + 1, ImageOrientationPatient=AXIAL,
                        ImagePositionPatient=["-0.45213", "80.2134", z])
        self.assert_places(folder, planes[:, 0], list(range(12)), 2.5, r"s000\.dcm and s001\.dcm at")

        folder = self.new_folder()
        planes = noise((30, 1, 7, 13, 1), np.uint16, seed=30)
        for i in range(30):
            write_dicom(folder / f"s{i:03}.dcm", planes[i], InstanceNumber=i + 1, ImageOrientationPatient=AXIAL,
                        ImagePositionPatient=[0.0, 0.0, round(5 + 0.001 * i, 3)], SliceThickness=0.001)
        volume, description, told = self.read(folder / "s000.dcm")
        self.assert_same(volume, planes[None, :, 0])
        self.assertAlmostEqual(description["spacing"][2], 0.001, delta=1e-6)
        self.assertEqual(told, [])

    def test_slices_a_last_digit_apart_with_no_step_beyond_it_lie_at_the_positions_written(self):
        """Two to four axial slices whose z a writer gives a last digit apart, as pydicom writes floats and writers of
        whole millimetres or of two decimals write them, with nothing of the series beyond that digit: each text is a
        position, and echoes of one text share theirs. Echoes of one place worked out anew to six decimals share one."""
        for zs, order, spacing, shared in [
                (["5", "6"], [0, 1], 1, None),
                ([5.0, 5.1], [0, 1], 0.1, None),
                ([5.0, 5.02], [0, 1], 0.02, None),
                (["5.00", "5.01"], [0, 1], 0.01, None),
                (["5.00", "5.01", "5.00", "5.01"], [0, 2, 1, 3], 0.01,
                 r"s000\.dcm and s002\.dcm at 5 mm; and s001\.dcm and s003\.dcm at 5\.01 mm"),
                (["5.000000", "5.000001", "4.999999", "5.000000"], [0, 1, 2, 3], 3,
                 r"s000\.dcm, s001\.dcm, s002\.dcm and s003\.dcm at 5 mm")]:
            with self.subTest(zs):
                folder = self.new_folder()
                planes = noise((len(zs), 1, 7, 13, 1), np.uint16, seed=len(zs))
                for i, z in enumerate(zs):
                    write_dicom(folder / f"s{i:03}.dcm", planes[i], InstanceNumber=i + 1,
                                ImageOrientationPatient=AXIAL, ImagePositionPatient=["0", "0", z])
                volume, description, told = self.read(folder / "s000.dcm")
                self.assert_same(volume, planes[order][None, :, 0])
                self.assertAlmostEqual(description["spacing"][2], spacing, delta=spacing / 1000)
                if shared:
                    self.assertEqual(len(told), 1, told)
                    self.assertRegex(told[0], r"share a position along their normal: " + shared)
                else:
                    self.assertEqual(told, [])

    def test_repeats_that_turn_a_little_about_the_isocentre_lie_at_one_place(self):
        """10 repeats of 8 positions 3 mm apart, each repeat turned 0.01 degrees more about x through the middle of the
        stack, as prospective motion correction writes them, their positions of 2 decimals."""
        folder = self.new_folder()
        places = []
        for repeat in range(10):
            turn = rotation_about((1, 0, 0), 0.01 * repeat)
            places += [([-3, 20, 40] + turn @ [0, 0, 3.0 * (p - 3.5)], turn @ [1, 0, 0], turn @ [0, 1, 0])
                       for p in range(8)]
        planes = write_at_places(folder, places, digits=6, decimals=2)
        self.assert_places(folder, planes, [r * 8 + p for p in range(8) for r in range(10)], 3,
                           r"s000\.dcm, s008\.dcm, s016\.dcm and 7 more at")


def write_enhanced(path, syntax, measures, undefined_lengths, top_level=False, instance=1, seed=1, count=4,
                   between_slices=None):
    """Four frames, or `count`, whose Pixel Measures are in the functional groups, "shared" by all frames or "per
    frame", or nowhere, with a Spacing Between Slices only where it is given; at the top level as well only where
    asked. Returns the frames."""
    frames = noise((count, 7, 13, 1), np.uint16, seed=seed)
    write_dicom(path, frames, syntax, InstanceNumber=instance)
    data = pydicom.dcmread(path)
    if not top_level:
        del data.PixelSpacing, data.SliceThickness

    def sequence(*items):
        for item in items:
            item.is_undefined_length_sequence_item = undefined_lengths
        value = pydicom.Sequence(items)
        value.is_undefined_length = undefined_lengths
        return value

    def groups():
        group, pixel_measures = pydicom.Dataset(), pydicom.Dataset()
        pixel_measures.PixelSpacing, pixel_measures.SliceThickness = [0.6, 0.3], 1.5
        if between_slices is not None:
            pixel_measures.SpacingBetweenSlices = between_slices
        group.PixelMeasuresSequence = sequence(pixel_measures)
        return group

    data.SharedFunctionalGroupsSequence = sequence(groups() if measures == "shared" else pydicom.Dataset())
    data.PerFrameFunctionalGroupsSequence = sequence(*(groups() if measures == "per frame" else pydicom.Dataset()
                                                       for _ in frames))
    data.save_as(path)
    return frames


def pixel_measures_by_pydicom(path):
    """Pixel Spacing as x and y, and Slice Thickness: at the top level, else shared by all frames, else the first's."""
    data = pydicom.dcmread(path)
    for groups in (data, data.SharedFunctionalGroupsSequence[0], data.PerFrameFunctionalGroupsSequence[0]):
        measures = groups if groups is data else groups.get("PixelMeasuresSequence", [None])[0]
        if measures is not None and "PixelSpacing" in measures:
            return [float(measures.PixelSpacing[1]), float(measures.PixelSpacing[0]), float(measures.SliceThickness)]
    return None


class Enhanced(ProbedFolderTest):
    def test_pixel_measures_come_from_the_functional_groups_where_the_top_level_has_none(self):
        for syntax, measures, undefined_lengths, top_level in [
            (pydicom.uid.ExplicitVRLittleEndian, "shared", False, False),
            (IMPLICIT, "per frame", True, False),
            (BIG_ENDIAN, "shared", True, False),
            (pydicom.uid.ExplicitVRLittleEndian, "per frame", False, True),
        ]:
            with self.subTest(syntax=syntax.name, measures=measures, undefined_lengths=undefined_lengths,
                              top_level=top_level):
                folder = self.new_folder()
                frames = write_enhanced(folder / "e.dcm", syntax, measures, undefined_lengths, top_level)
                volume, description, told = self.read(folder / "e.dcm")
                self.assert_same(volume, frames[None])
                # Its frames' positions are not read, and it is as thick as its measures say.
                np.testing.assert_allclose(description["spacing"], pixel_measures_by_pydicom(folder / "e.dcm"),
                                           rtol=1e-6)
                self.assertEqual((description["unit"], told), ("mm", []))

    def test_a_series_of_enhanced_files_is_as_thick_as_their_pixel_measures_say(self):
        folder = self.new_folder()
        frames = [write_enhanced(folder / f"e{i}.dcm", IMPLICIT, "shared", True, instance=i + 1, seed=i)
                  for i in range(2)]
        volume, description, told = self.read(folder / "e0.dcm")
        self.assert_same(volume, np.concatenate(frames)[None])
        np.testing.assert_allclose(description["spacing"], pixel_measures_by_pydicom(folder / "e0.dcm"), rtol=1e-6)
        self.assertEqual(description["unit"], "mm")

    def test_a_file_without_pixel_spacing_is_said_enhanced_or_not(self):
        def enhanced_without_measures(path):
            write_enhanced(path, pydicom.uid.ExplicitVRLittleEndian, None, True)

        def plain_without(*names):
            def write(path):
                write_dicom(path, noise((1, 7, 13, 1), np.uint16))
                data = pydicom.dcmread(path)
                for name in names:
                    delattr(data, name)
                data.save_as(path)
            return write

        for name, write, unit in [("an enhanced file without pixel measures", enhanced_without_measures, ""),
                                  ("a plain file with a thickness", plain_without("PixelSpacing"), "mm"),
                                  ("a plain file with neither", plain_without("PixelSpacing", "SliceThickness"), "")]:
            with self.subTest(name):
                folder = self.new_folder()
                write(folder / "e.dcm")
                _, description, told = self.read(folder / "e.dcm")
                self.assertEqual((description["spacing"], description["unit"]), ([1, 1, 1], unit))
                self.assertEqual(told[0], f"{folder / 'e.dcm'} gives no Pixel Spacing, so the width and height of its "
                                          f"voxels are not known: the project takes each as 1{' mm' if unit else ''}")
                spaced = (f"{folder / 'e.dcm'} is an enhanced DICOM file, whose frames' positions are not read, and "
                          "gives no Spacing Between Slices, Grid Frame Offset Vector or Slice Thickness, so the "
                          "spacing of its frames is not known: the project places each of its 4 frames as far from "
                          "the last as its pixels are wide")
                self.assertEqual(told[1:], [spaced] if write is enhanced_without_measures else [])


    def read_pixel_spacing(self, orientation, text, size):
        """Four slices 3 mm apart whose Pixel Spacing is written `text`, which must be read whole with pixels of `size`
        mm; the first file and the notices."""
        folder = self.new_folder()
        planes = write_series(folder, [0, 3, 6, 9], orientation)
        for path in folder.glob("s*.dcm"):
            rewrite(path, PixelSpacing=text)
        volume, description, told = self.read(folder / "s00.dcm")
        self.assert_same(volume, planes)
        np.testing.assert_allclose(description["spacing"], [size, size, spacing_by_pydicom(folder)], rtol=1e-5)
        return folder / "s00.dcm", told

    def test_a_pixel_spacing_of_no_size_is_taken_as_none_and_the_slices_keep_their_spacing(self):
        for orientation in (AXIAL, TILTED):
            for text, given in [
                *((text, f'a Pixel Spacing of "{text}"')
                  for text in ["0\\0", "-0.5\\-0.5", "NaN\\NaN", "abc\\abc", "0.5\\0", "0"]),
                # Of a writer of decimal commas, what is read of it is no size.
                ("0,5\\0,5", as_far_as("Pixel Spacing", "0,5\\0,5", "0\\0")),
            ]:
                with self.subTest(orientation=orientation, text=text):
                    first, told = self.read_pixel_spacing(orientation, text, 1)
                    self.assertEqual(told, [f"{first} gives {given}, which is no size of a pixel, so the width and "
                                            "height of its voxels are not known: the project takes each as 1 mm"])

    def test_a_pixel_spacing_of_one_value_is_taken_for_the_height_and_the_width_of_a_pixel(self):
        """Where the other is left empty, too."""
        for orientation, text, size in [(AXIAL, "0.5", 0.5), (TILTED, "0.3", 0.3), (AXIAL, "0.5\\", 0.5),
                                        (TILTED, "\\1.25 ", 1.25)]:
            with self.subTest(orientation=orientation, text=text):
                first, told = self.read_pixel_spacing(orientation, text, size)
                self.assertEqual(told, [f'{first} gives a Pixel Spacing of one value, "{text.strip()}", where two are '
                                        f"meant, the height and the width of its pixels: the project takes each as "
                                        f"{size:g} mm"])


NM, RT_DOSE, MR = "1.2.840.10008.5.1.4.1.1.20", "1.2.840.10008.5.1.4.1.1.481.2", pydicom.uid.MRImageStorage


def write_frames(sop_class, **texts):
    """Of so many frames of that SOP Class, at one Image Position of z -40, 3 thick as write_dicom gives them: with
    those elements as the texts stand, and without those whose text is None."""
    def write(path, count):
        frames = noise((count, 7, 13, 1), np.uint16, seed=count)
        write_dicom(path, frames, SOPClassUID=sop_class, ImagePositionPatient=[-120, 80, -40],
                    ImageOrientationPatient=AXIAL)
        data = pydicom.dcmread(path)
        for keyword, text in texts.items():
            if text is not None:
                give_text(data, keyword, text)
            elif keyword in data:
                delattr(data, keyword)
        data.save_as(path)
        return frames
    return write


def offsets(*values):
    return "\\".join(map(str, values))


def between_slices_by_pydicom(data):
    """At the top level, else in the Pixel Measures that the frames share, else in the first frame's."""
    groups = [*data.get("SharedFunctionalGroupsSequence", []), *data.get("PerFrameFunctionalGroupsSequence", [])[:1]]
    measures = [group.get("PixelMeasuresSequence", [group])[0] for group in groups]
    return next(float(each.SpacingBetweenSlices) for each in (data, *measures) if "SpacingBetweenSlices" in each)


def usual_offset_step_by_pydicom(data):
    """The lower median of the steps of the Grid Frame Offset Vector."""
    steps = np.diff([float(value) for value in data.GridFrameOffsetVector])
    return np.sort(steps)[(len(steps) - 1) // 2]


class FilesOfFrames(ProbedFolderTest):
    def test_lie_as_they_state_and_are_told_where_they_state_none(self):
        """Ten frames 3 mm apart, as NM, RT Dose, MR and enhanced files state it, or not; beside each, a file of one
        frame of the same elements, which lies 1 mm deep as it always has, and is told nothing."""
        unknown = (", so the spacing of its frames is not known: the project places each of its 10 frames 1 mm from "
                   "the last")
        for name, write, spacing, by_pydicom, notice in [
            ("an NM SPECT reconstruction", write_frames(NM, SpacingBetweenSlices="3", SliceThickness="3"), 3,
             between_slices_by_pydicom, None),
            ("MR slices with gaps between them", write_frames(MR, SpacingBetweenSlices="3", SliceThickness="2"), 3,
             between_slices_by_pydicom, None),
            ("an RT Dose, from its position",
             write_frames(RT_DOSE, GridFrameOffsetVector=offsets(*range(0, 30, 3)), SliceThickness=None), 3,
             usual_offset_step_by_pydicom, None),
            ("an RT Dose, along z from the origin",
             write_frames(RT_DOSE, GridFrameOffsetVector=offsets(*range(-40, -10, 3)), SliceThickness=None), 3,
             usual_offset_step_by_pydicom, None),
            ("an MR file of a thickness", write_frames(MR), 3, lambda data: float(data.SliceThickness), None),
            ("an enhanced file's shared Pixel Measures",
             lambda path, count: write_enhanced(path, IMPLICIT, "shared", True, count=count, between_slices=3), 3,
             between_slices_by_pydicom, None),
            ("an enhanced file's first frame's Pixel Measures",
             lambda path, count: write_enhanced(path, BIG_ENDIAN, "per frame", False, count=count, between_slices=3),
             3, between_slices_by_pydicom, None),
            ("an uneven RT Dose",
             write_frames(RT_DOSE, GridFrameOffsetVector=offsets(0, 3, 6, 9, 13, 16, 19, 22, 25, 28),
                          SliceThickness=None), 3, usual_offset_step_by_pydicom,
             "{path} gives a Grid Frame Offset Vector that steps 3 mm, but 4 mm from frame 4 to frame 5: the project "
             "places each of its 10 frames 3 mm from the last, by the usual step of its Grid Frame Offset Vector, so "
             "those beyond are out of place"),
            ("an NM file of a Spacing Between Slices of none, of a thickness",
             write_frames(NM, SpacingBetweenSlices="0", SliceThickness="3"), 3, lambda data: float(data.SliceThickness),
             '{path} gives a Spacing Between Slices of "0", which is no spacing of frames: the project places each of '
             "its 10 frames 3 mm from the last, by its Slice Thickness"),
            ("an NM file of a Spacing Between Slices of none as far as it is a number, of a thickness",
             write_frames(NM, SpacingBetweenSlices="0,5", SliceThickness="3"), 3,
             lambda data: float(data.SliceThickness),
             "{path} gives " + as_far_as("Spacing Between Slices", "0,5", "0") + ", which is no spacing of frames: "
             "the project places each of its 10 frames 3 mm from the last, by its Slice Thickness"),
            ("an RT Dose that steps back",
             write_frames(RT_DOSE, GridFrameOffsetVector=offsets(*range(0, -30, -3)), SliceThickness=None), 1, None,
             "{path} gives a Grid Frame Offset Vector that steps -3 mm from frame 1 to frame 2, which is no spacing of "
             "frames" + unknown),
            ("an RT Dose of letters",
             write_frames(RT_DOSE, GridFrameOffsetVector=offsets(0, 3, "abc", *range(9, 30, 3)), SliceThickness=None),
             1, None, "{path} gives a Grid Frame Offset Vector whose offset of frame 3 is no finite number, which is "
                      "no spacing of frames" + unknown),
            ("an MR file that states none", write_frames(MR, SliceThickness=None), 1, None,
             "{path} gives no Spacing Between Slices, Grid Frame Offset Vector or Slice Thickness" + unknown),
        ]:
            for count in (10, 1):
                with self.subTest(name, frames=count):
                    path = self.new_folder() / "f.dcm"
                    frames = write(path, count)
                    volume, description, told = self.read(path)
                    self.assert_same(volume, frames[None])
                    if count == 1:
                        self.assertEqual((description["spacing"][2], told), (1, []))
                        continue
                    if by_pydicom:
                        self.assertEqual(by_pydicom(pydicom.dcmread(path)), spacing)
                    self.assertAlmostEqual(description["spacing"][2], spacing, places=6)
                    self.assertEqual(told, [notice.format(path=path)] if notice else [])


    def test_what_they_state_is_taken_as_far_as_it_is_a_number_and_told(self):
        """As a writer of decimal commas states them, where they space the frames; of a file of one frame, only the
        thickness."""
        def doses(count):
            return "\\".join(f"{3 * i},{5 * (i % 2)}" for i in range(count))

        dose = doses(10)
        thickness = as_far_as("Slice Thickness", "3,5", "3")
        between = as_far_as("Spacing Between Slices", "3,5", "3")
        for name, frames_of_many, write, spacing, said, said_of_one in [
            ("an NM SPECT reconstruction", 10, write_frames(NM, SpacingBetweenSlices="3,5", SliceThickness="3,5"), 3,
             thickness + " and " + between +
             "; the project takes the thickness as 3 mm and the spacing between slices as 3 mm",
             thickness + "; the project takes the thickness as 3 mm"),
            ("an RT Dose", 10, write_frames(RT_DOSE, GridFrameOffsetVector=dose, SliceThickness=None), 3,
             as_far_as("Grid Frame Offset Vector", dose, "\\".join(str(3 * i) for i in range(10))) +
             "; the project takes the offsets as 0 mm, 3 mm, 6 mm and 7 more", None),
            # Of a text of many values, the first ten are quoted and the others counted.
            ("an RT Dose of 200 frames", 200,
             write_frames(RT_DOSE, GridFrameOffsetVector=doses(200), SliceThickness=None), 3,
             f'a Grid Frame Offset Vector of "{dose}" and 190 more values, whose values are numbers only as far as '
             f'"{offsets(*range(0, 30, 3))}" and 190 more; the project takes the offsets as 0 mm, 3 mm, 6 mm and 197 '
             "more", None),
            ("an RT Dose whose Spacing Between Slices spaces its frames first", 10,
             write_frames(RT_DOSE, SpacingBetweenSlices="3,5", GridFrameOffsetVector=dose, SliceThickness=None), 3,
             between + "; the project takes the spacing between slices as 3 mm", None),
        ]:
            for count, told_of_file in [(frames_of_many, said), (1, said_of_one)]:
                with self.subTest(name, frames=count):
                    path = self.new_folder() / "f.dcm"
                    frames = write(path, count)
                    volume, description, told = self.read(path)
                    self.assert_same(volume, frames[None])
                    self.assertAlmostEqual(description["spacing"][2], spacing if count > 1 else 1, places=6)
                    self.assertEqual(told, [f"f.dcm gives {told_of_file}"] if told_of_file else [])


class TransferSyntaxes(FolderTest):
    """Encodings that are not read: those that DCMTK's JPEG decoders do not decode, and those of which the parser reads
    the header but no pixels."""
    ENCODERS = [(["dcmcrle"], "RLE Lossless (1.2.840.10008.1.2.5)"),
                (["dcmconv", "+td"], "Deflated Explicit VR Little Endian (1.2.840.10008.1.2.1.99)"),
                (["dcmcjpls"], "JPEG-LS Lossless (1.2.840.10008.1.2.4.80)")]

    def write(self, folder, encoder, encoded):
        planes = write_series(folder, [0, 2, 4, 6, 8])
        for i in encoded:
            path = folder / f"s{i:02}.dcm"
            subprocess.run([*encoder, path, path.with_suffix(".tmp")], check=True)
            path.with_suffix(".tmp").replace(path)
        return planes

    def test_a_file_in_one_is_left_out_and_named_with_it(self):
        """Beside another series, which is named with the files that are read."""
        for encoder, syntax in self.ENCODERS:
            for encoded in ([2], [0]):
                with self.subTest(encoder=encoder[0], encoded=encoded):
                    folder = self.new_folder()
                    planes = self.write(folder, encoder, encoded)
                    write_dicom(folder / "t.dcm", planes[0, :1], SeriesNumber=2, Modality="MR", InstanceNumber=1)
                    result = probe("read", folder / "s01.dcm", folder / "out")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assert_same(load(folder / "out")[0], np.delete(planes, encoded, axis=1))
                    first, last = ("s01", "s04") if encoded == [0] else ("s00", "s04")
                    self.assertEqual(notices(result)[:2], [
                        f"Of the DICOM images in {folder}, only series 0 (4 files: {first}.dcm to {last}.dcm) is read; "
                        f"left out: series 2 (MR, 1 file: t.dcm)",
                        f"The series of {folder}/{first}.dcm leaves out s0{encoded[0]}.dcm, whose transfer syntax, "
                        f"{syntax}, is not read"])

    def test_a_folder_of_them_is_refused_naming_a_file_and_the_syntax(self):
        for encoder, syntax in self.ENCODERS:
            with self.subTest(encoder[0]):
                folder = self.new_folder()
                self.write(folder, encoder, range(5))
                result = subprocess.run([PROGRAMS / "tevoran", "convert", folder, folder / "project"],
                                        capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"Cannot read {folder}/s00.dcm: It and the 4 other files of its series are in a transfer "
                              f"syntax that is not read: {syntax}", result.stderr)
                self.assertFalse((folder / "project").exists())


class LeftOut(FolderTest):
    def read(self, path):
        result = probe("read", path, path.parent / "out")
        self.assertEqual(result.returncode, 0, result.stderr)
        return load(path.parent / "out")[0], notices(result)

    def test_the_other_series_of_the_folder_are_named(self):
        """Files that the names put in one series: a CT and an MR, and two series under one number."""
        ct = dict(SeriesNumber=1, SeriesInstanceUID="1.2.3.1", Modality="CT", SeriesDescription="chest")
        mr = dict(SeriesNumber=2, SeriesInstanceUID="1.2.3.2", Modality="MR", SeriesDescription="T1")
        second = dict(mr, SeriesNumber=1)
        for name, other, named in [
            ("CT and MR", mr, r'series 2 "T1" \(MR, 6 files: im10\.dcm to im15\.dcm\)'),
            ("two UIDs, one number", second,
             r'series 1 "T1" of Series Instance UID 1\.2\.3\.2 \(MR, 6 files: im10\.dcm to im15\.dcm\)'),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                expected = write_series(folder, np.arange(10) * 2.0, name="im", **ct)
                for i, plane in enumerate(noise((6, 1, 7, 13, 1), np.uint16)):
                    write_dicom(folder / f"im{10 + i}.dcm", plane, InstanceNumber=i + 1, **other)
                volume, told = self.read(folder / "im00.dcm")
                self.assert_same(volume, expected)
                self.assertEqual(len(told), 1, told)
                self.assertRegex(told[0], rf"only series 1 \"chest\".*\(CT, 10 files: im00\.dcm to im09\.dcm\) is "
                                          rf"read; left out: {named}$")

                # Offered to choose from, each series has a key of its own, the reference's its number.
                result = probe("series", folder / "im00.dcm", folder / "series.txt")
                self.assertEqual(result.returncode, 0, result.stderr)
                chest, t1 = ("chest", "T1") if other is mr else ("chest (Series Instance UID 1.2.3.1)",
                                                                  "T1 (Series Instance UID 1.2.3.2)")
                rows = [line.split("\t") for line in (folder / "series.txt").read_text().splitlines()]
                # A description keeps the padding that the file stores.
                self.assertEqual([[key, description.rstrip(), *names] for key, description, *names in rows],
                                 [["1", chest, *(f"im{i:02}.dcm" for i in range(10))],
                                  ["2", t1, *(f"im{i}.dcm" for i in range(10, 16))]])

    def test_a_member_of_another_or_no_uid_is_named(self):
        for uid, named in [("1.2.3.9", r"series 1 of Series Instance UID 1\.2\.3\.9 \(1 file: s03\.dcm\)"),
                           (None, r"series 1 without a Series Instance UID \(1 file: s03\.dcm\)")]:
            with self.subTest(uid=uid):
                folder = self.new_folder()
                expected = write_series(folder, [0, 2, 4, 6, 8, 10], SeriesNumber=1, SeriesInstanceUID="1.2.3.1")
                data = pydicom.dcmread(folder / "s03.dcm")
                if uid:
                    data.SeriesInstanceUID = uid
                else:
                    del data.SeriesInstanceUID
                data.save_as(folder / "s03.dcm")
                volume, told = self.read(folder / "s00.dcm")
                self.assert_same(volume, expected[:, [0, 1, 2, 4, 5]])
                self.assertRegex(told[0], rf"left out: {named}$")

                # Read from the odd one, the series is that one file, and the five others are named.
                volume, told = self.read(folder / "s03.dcm")
                self.assert_same(volume, expected[:, [3]])
                self.assertRegex(told[0], r"left out: series 1 of Series Instance UID 1\.2\.3\.1 \(5 files: s00\.dcm "
                                          r"to s05\.dcm\)$")


class Strays(FolderTest):
    """A slice that does not lie or look like the rest of its series is left out and named."""

    def test_a_localizer_or_a_slice_of_another_size_is_left_out_wherever_it_comes(self):
        localizer = r"leaves out loc\.dcm, which lies in another orientation: its rows run along \(0, 1, 0\) and its " \
                    r"columns along \(0, 0, -1\), where those of the others run along \(1, 0, 0\) and \(0, 1, 0\)$"
        for name, instances, stray, named in [
            ("a localizer numbered first", [2, 3, 4, 5, 6, 7], 1, localizer),
            ("a localizer numbered last", None, 7, localizer),
            ("a smaller slice first along the normal", [6, 5, 4, 3, 2, 1], None,
             r"leaves out s00\.dcm, whose planes are 13 x 5, where those of the others are 13 x 7$"),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                expected = write_series(folder, [0, 2, 4, 6, 8, 10], AXIAL, instances)
                if stray:
                    write_dicom(folder / "loc.dcm", noise((1, 7, 13, 1), np.uint16), InstanceNumber=stray,
                                ImagePositionPatient=[0, -100, 100], ImageOrientationPatient=SAGITTAL)
                else:
                    smaller = pydicom.dcmread(folder / "s00.dcm")
                    smaller.Rows, smaller.PixelData = 5, smaller.PixelData[:5 * 13 * 2]
                    smaller.save_as(folder / "s00.dcm")
                    expected = expected[:, 1:]
                result = probe("read", folder / "s01.dcm", folder / "out")
                self.assertEqual(result.returncode, 0, result.stderr)
                volume, description = load(folder / "out")
                self.assert_same(volume, expected)
                self.assertAlmostEqual(description["spacing"][2], 2, places=4)
                self.assertEqual(len(notices(result)), 1, notices(result))
                self.assertRegex(notices(result)[0], named)


    def test_a_series_that_turns_a_little_from_slice_to_slice_is_one_volume_beside_its_localizer(self):
        """As prospective motion correction writes a series. The localizer comes first, among the slices or last, both
        by its instance number and along the normal."""
        for drift, localizer, instance, height in [(0.05, 90, 1, 38), (0.1, 20, 11, 49), (0.3, 20, 21, 60)]:
            with self.subTest(drift=drift, localizer=localizer, instance=instance):
                folder = self.new_folder()
                expected = write_series(folder, np.arange(10) * 2.0, AXIAL, list(range(2, 22, 2)), drift=drift)
                write_dicom(folder / "loc.dcm", noise((1, 7, 13, 1), np.uint16), InstanceNumber=instance,
                            ImagePositionPatient=[-120, 80, height], ImageOrientationPatient=turned(AXIAL, localizer))
                result = probe("read", folder / "s00.dcm", folder / "out")
                self.assertEqual(result.returncode, 0, result.stderr)
                volume, description = load(folder / "out")
                self.assert_same(volume, expected)
                self.assertAlmostEqual(description["spacing"][2], spacing_by_pydicom(folder, "s*.dcm"), places=2)
                self.assertEqual(len(notices(result)), 1, notices(result))
                self.assertRegex(notices(result)[0], r"leaves out loc\.dcm, which lies in another orientation: its "
                                                     r"rows run along \([-\d., ]+\) and its columns along "
                                                     r"\([-\d., ]+\), where those of the others run along \(1, 0, 0\) "
                                                     r"and \(0, 1, 0\)$")

    def test_a_localizer_among_slices_without_an_orientation_leaves_them_along_their_positions(self):
        """Where most planes have no orientation, the localizer's is not that of most, and nothing tells it apart."""
        for degrees, instance in [(90, 6), (90, 0), (20, 6), (20, 0)]:
            with self.subTest(degrees=degrees, instance=instance):
                folder = self.new_folder()
                planes = noise((6, 1, 7, 13, 1), np.uint16)
                for i, plane in enumerate(planes[:5]):
                    write_dicom(folder / f"s{i}.dcm", plane, InstanceNumber=i + 1, ImagePositionPatient=[0, 0, 2 * i])
                write_dicom(folder / "loc.dcm", planes[5], InstanceNumber=instance, ImagePositionPatient=[0, 0, 10],
                            ImageOrientationPatient=turned(AXIAL, degrees))
                result = probe("read", folder / "s0.dcm", folder / "out")
                self.assertEqual(result.returncode, 0, result.stderr)
                volume, description = load(folder / "out")
                self.assert_same(volume, planes[None, :, 0])
                self.assertAlmostEqual(description["spacing"][2], 2, places=4)
                self.assertEqual(notices(result), [])


WITHIN = re.compile(r"within (\S+)$")
SCALE = re.compile(r"a voxel value v stands for v \* (\S+) ([+-]) ([^ .]+(?:\.\d+)?(?:e[+-]?\d+)?)")


def rescale_of(groups):
    """Rescale Slope and Intercept in a data set or a functional group, if it gives them."""
    transformation = groups.get("PixelValueTransformationSequence", [groups])[0]
    if "RescaleSlope" not in transformation:
        return None
    return float(transformation.RescaleSlope), float(transformation.RescaleIntercept)


def meant_by_pydicom(paths):
    """What the files' stored values stand for, stored value x slope + intercept, frame by frame in their order."""
    meant = []
    for path in paths:
        data = pydicom.dcmread(path)
        frames = data.pixel_array.reshape(-1, data.Rows, data.Columns).astype(float)
        shared = data.get("SharedFunctionalGroupsSequence", [pydicom.Dataset()])[0]
        for i, frame in enumerate(frames):
            per_frame = data.get("PerFrameFunctionalGroupsSequence", [pydicom.Dataset()] * len(frames))[i]
            slope, intercept = rescale_of(per_frame) or rescale_of(data) or rescale_of(shared) or (1, 0)
            meant.append(frame * slope + intercept)
    return np.stack(meant)


def write_slices(folder, planes, bits=None, rescales=None):
    """One slice a plane, 2 mm apart, with its own Bits Stored and Rescale Slope and Intercept where given."""
    for i, plane in enumerate(planes):
        slope, intercept = rescales[i] if rescales else (None, None)
        write_dicom(folder / f"s{i:02}.dcm", plane[None, ..., None], stored=bits[i] if bits else None,
                    InstanceNumber=i + 1, ImagePositionPatient=[0, 0, 2 * i], ImageOrientationPatient=AXIAL,
                    RescaleSlope=slope, RescaleIntercept=intercept, WindowCenter=40, WindowWidth=400)
    return sorted(folder.glob("s*.dcm"))


def give_rescale(data, slope, intercept):
    """Rescale Slope and Intercept as the texts stand."""
    give_text(data, "RescaleSlope", slope)
    give_text(data, "RescaleIntercept", intercept)


def write_scaled_enhanced(path, frames, rescales, where, lacking=()):
    """An enhanced file whose Pixel Value Transformation is "shared" by its frames or given "per frame", but for the
    frames that lack one."""
    write_dicom(path, frames[..., None], InstanceNumber=1)
    data = pydicom.dcmread(path)

    def transformation(slope, intercept):
        group, values = pydicom.Dataset(), pydicom.Dataset()
        values.RescaleSlope, values.RescaleIntercept, values.RescaleType = slope, intercept, "US"
        group.PixelValueTransformationSequence = pydicom.Sequence([values])
        return group

    shared = transformation(*rescales[0]) if where == "shared" else pydicom.Dataset()
    data.SharedFunctionalGroupsSequence = pydicom.Sequence([shared])
    data.PerFrameFunctionalGroupsSequence = pydicom.Sequence(
        [transformation(*rescale) if where == "per frame" and i not in lacking else pydicom.Dataset()
         for i, rescale in enumerate(rescales)])
    data.save_as(path)


class Scales(ProbedFolderTest):
    """Slices or frames of one series stored on different scales are read on one: every voxel stands for what its
    file means by the one map that the notice gives."""

    def assert_on_one_scale(self, paths, exact, stretched=False):
        """Returns what the voxels stand for."""
        volume, description, told = self.read(paths[0])
        voxels, expected = volume[0, ..., 0].astype(float), meant_by_pydicom(paths)
        # What the fifteen digits of the notice lose.
        printed = 1e-14 * np.abs(expected).max()
        # Whatever the notice says, one linear map takes every voxel to its value.
        fit = np.linalg.lstsq(np.stack([voxels.ravel(), np.ones(voxels.size)], 1), expected.ravel(), rcond=None)[0]
        self.assertLessEqual(np.abs(voxels * fit[0] + fit[1] - expected).max(), 0.6 * abs(fit[0]) + printed, told)

        scales = [SCALE.search(notice) for notice in told if SCALE.search(notice)]
        self.assertEqual(len(scales), 1, told)
        slope, sign, intercept = scales[0].groups()
        meant = voxels * float(slope) + float(sign + intercept)
        self.assertEqual("rounded" not in told[-1], exact, told)
        # Rounded, or stretched from 12 bits over 16, a voxel stands for its value within half a step.
        within = 1e-3 if exact and not stretched else float(slope) * 0.5
        self.assertLessEqual(np.abs(meant - expected).max(), within + printed, told)
        # The map that the notice gives keeps the bound that it says.
        if said := WITHIN.search(told[-1]):
            self.assertLessEqual(np.abs(meant - expected).max(), float(said.group(1)), told)
        return meant

    def test_each_slice_of_its_own_slope_stands_for_its_activity(self):
        """PET: every slice scaled to fill 16 bits, its activity rising sixfold from the first to the last."""
        folder = self.new_folder()
        planes = noise((6, 7, 13), np.uint16, seed=5)
        paths = write_slices(folder, planes, rescales=[(round(1.7e-4 * (1 + i), 8), 0) for i in range(6)])
        means = self.assert_on_one_scale(paths, exact=False).mean(axis=(1, 2))
        np.testing.assert_allclose(means, meant_by_pydicom(paths).mean(axis=(1, 2)), rtol=1e-4)
        self.assertGreater(means[-1] / means[0], 5)

    def test_slices_of_their_own_bits_or_sign_keep_every_value(self):
        signed = noise((2, 7, 13), np.int16, seed=2) // 64
        signed[0, 0, 0] = -399
        unsigned = noise((2, 7, 13), np.uint16, seed=3) // 16
        for name, planes, bits in [
            ("11, 12 and 13 bits stored", [noise((7, 13), np.uint16, seed=i) >> (5 - i) for i in range(3)],
             [11, 12, 13]),
            ("a signed slice after unsigned ones", [unsigned[0], unsigned[1], signed[0]], None),
            ("unsigned slices after a signed one", [signed[0], unsigned[0], unsigned[1]], None),
            ("12 bits, signed and not", [unsigned[0] // 2, signed[0]], [12, 12]),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                paths = write_slices(folder, planes, bits, [(1, -1024)] * len(planes))
                self.assert_on_one_scale(paths, exact=True, stretched=bits == [12, 12])

    def test_rescales_are_read_to_every_digit_of_their_text(self):
        """Read as floats, intercepts near 10^9 miss by tens, and those near 123,456.8 by more than the bound said; the
        map is printed to every digit that they have."""
        near_123456_8 = [(0.001, "123456.8"), (0.002, "123456.9"), (0.003, "123456.7")]
        for rescales, greatest, exact in [
            ([(1, "1000000001"), (1, "1000000100")], 16383, True),
            (near_123456_8, 16383, True),
            (near_123456_8, 65535, False),
        ]:
            with self.subTest(rescales=rescales, greatest=greatest):
                folder = self.new_folder()
                planes = noise((len(rescales), 7, 13), np.uint16, seed=12) // (65536 // (greatest + 1))
                self.assert_on_one_scale(write_slices(folder, planes, rescales=rescales), exact)

    def test_a_slope_of_0_is_taken_as_1_and_said(self):
        folder = self.new_folder()
        planes = noise((3, 7, 13), np.uint16, seed=13)
        volume, _, told = self.read(write_slices(folder, planes, rescales=[(1, -1024), (0, -1024), (1, -1024)])[0])
        self.assert_same(volume, planes[None, ..., None])
        self.assertEqual(told, ["s01.dcm gives a Rescale Slope of 0, by which every value would stand for the "
                                "intercept; the project takes the slope as 1"])

    def read_on_one_map(self, path, alike=(1, -1024)):
        """What the voxels stand for, by the scale that the notices give, or else by the rescale that every slice
        shares, and the notices."""
        volume, _, told = self.read(path)
        scale = SCALE.search(told[-1])
        slope, intercept = (float(scale[1]), float(scale[2] + scale[3])) if scale else alike
        return volume[0, ..., 0] * slope + intercept, told

    def test_a_rescale_that_is_no_map_of_the_values_is_taken_without_what_makes_it_none(self):
        """A slope or intercept that is no number at all, or takes the values beyond what a float holds, is taken as
        if it were not given, and one that goes on past its number as that number; the other slices keep their
        values."""
        beyond = "by which the stored values from 0 to 65535 would stand for numbers beyond those that a float holds"
        slope_as_1, intercept_as_0 = "; the project takes the slope as 1", "; the project takes the intercept as 0"
        for slope, intercept, given, taken in [
            ("1e308", "-1024", f'a Rescale Slope of "1e308", {beyond}{slope_as_1}', (1, -1024)),
            ("1e35", "-1024", f'a Rescale Slope of "1e35", {beyond}{slope_as_1}', (1, -1024)),
            ("NaN", "-1024", f'a Rescale Slope of "NaN", which is no finite number{slope_as_1}', (1, -1024)),
            ("-Inf", "-1024", f'a Rescale Slope of "-Inf", which is no finite number{slope_as_1}', (1, -1024)),
            ("1e400", "-1024", f'a Rescale Slope of "1e400", which is no finite number{slope_as_1}', (1, -1024)),
            ("abc", "-1024", f'a Rescale Slope of "abc", which is no finite number{slope_as_1}', (1, -1024)),
            ("", "-1024", f"an empty Rescale Slope, which is no finite number{slope_as_1}", (1, -1024)),
            ("1", "-1e308", f'a Rescale Intercept of "-1e308", {beyond}{intercept_as_0}', (1, 0)),
            ("2", "abc", f'a Rescale Intercept of "abc", which is no finite number{intercept_as_0}', (2, 0)),
            # Those that go on past the number that they start with are taken as that number, as every build before.
            ("1,5", "-1024", f'a Rescale Slope of "1,5", which is a number only as far as "1"{slope_as_1}',
             (1, -1024)),
            ("1.5.2", "-1024", 'a Rescale Slope of "1.5.2", which is a number only as far as "1.5"; the project takes '
             "the slope as 1.5", (1.5, -1024)),
            ("0,5", "-1024", 'a Rescale Slope of "0,5", which is a number only as far as "0", by which every value '
             f"would stand for the intercept{slope_as_1}", (1, -1024)),
            ("2", "-1024,5", 'a Rescale Intercept of "-1024,5", which is a number only as far as "-1024"; the project '
             "takes the intercept as -1024", (2, -1024)),
            # Padding, a sign, a bare point or a second value does not go on past the number.
            (" +1.5 ", "-1024", None, (1.5, -1024)),
            (".5", "1.", None, (0.5, 1)),
            ("1.5\\2", "-1024\\0", None, (1.5, -1024)),
            ("2", "  -1e1 ", None, (2, -10)),
        ]:
            with self.subTest(slope=slope, intercept=intercept):
                folder = self.new_folder()
                planes = noise((6, 7, 13), np.uint16, seed=14) // 16
                paths = write_slices(folder, planes, rescales=[(1, -1024)] * 6)
                data = pydicom.dcmread(paths[3])
                give_rescale(data, slope, intercept)
                data.save_as(paths[3])
                meant, told = self.read_on_one_map(paths[0])
                self.assertEqual([notice for notice in told if notice.startswith("s03.dcm gives")],
                                 [f"s03.dcm gives {given}"] if given else [])
                self.assertNotIn("rounded", told[-1])
                np.testing.assert_array_equal(np.delete(meant, 3, axis=0), meant_by_pydicom(paths[:3] + paths[4:]))
                np.testing.assert_array_equal(meant[3], planes[3] * taken[0] + taken[1])

    def test_the_frames_of_a_rescale_that_is_no_map_are_taken_so_wherever_it_is_given(self):
        frames = noise((4, 7, 13), np.uint16, seed=15) // 16
        path = self.new_folder() / "e.dcm"
        write_scaled_enhanced(path, frames, [(2, -1024)] * 4, "per frame")
        data = pydicom.dcmread(path)
        give_rescale(data.PerFrameFunctionalGroupsSequence[1].PixelValueTransformationSequence[0], "abc", "-1024")
        data.save_as(path)
        meant, told = self.read_on_one_map(path)
        self.assertEqual(told[0], 'e.dcm gives a Rescale Slope of "abc", which is no finite number; the project takes '
                                  "the slope as 1")
        np.testing.assert_array_equal(np.delete(meant, 1, axis=0), np.delete(frames, 1, axis=0) * 2.0 - 1024)
        np.testing.assert_array_equal(meant[1], frames[1] - 1024.0)

        # Each that a file gives is told, as each is taken otherwise than given.
        data = pydicom.dcmread(path)
        for frame, slope, intercept in [(2, "xyz", "-1024"), (3, "2", "1e39")]:
            give_rescale(data.PerFrameFunctionalGroupsSequence[frame].PixelValueTransformationSequence[0], slope,
                         intercept)
        data.save_as(path)
        meant, told = self.read_on_one_map(path)
        self.assertEqual(told[0], 'e.dcm gives a Rescale Slope of "abc" and a Rescale Slope of "xyz", which are no '
                                  'finite numbers, and a Rescale Intercept of "1e39", by which the stored values from '
                                  "0 to 65535 would stand for numbers beyond those that a float holds; the project "
                                  "takes the slope as 1 and the intercept as 0")
        np.testing.assert_array_equal(meant, [frames[0] * 2.0 - 1024, frames[1] - 1024.0, frames[2] - 1024.0,
                                              frames[3] * 2.0])

        # Where every slice gives one, they are told together.
        folder = self.new_folder()
        planes = noise((6, 7, 13), np.uint8, seed=16)
        paths = write_slices(folder, planes)
        for path in paths:
            data = pydicom.dcmread(path)
            give_rescale(data, "1e308", "0")
            data.save_as(path)
        meant, told = self.read_on_one_map(paths[0], alike=(1, 0))
        np.testing.assert_array_equal(meant, planes)
        self.assertEqual(told, ['s00.dcm, s01.dcm, s02.dcm and 3 more give a Rescale Slope of "1e308", by which the '
                                "stored values from 0 to 255 would stand for numbers beyond those that a float holds; "
                                "the project takes the slope as 1"])

    def test_what_many_files_or_frames_give_is_told_once_for_each_reason_naming_three(self):
        """As a writer of decimal commas gives PET and MR slopes slice by slice, and a mix of reasons across files: one
        notice for each reason, three of what is given named with their files and the others counted."""
        commas = [f"1,{i:02}" for i in range(1, 41)]
        folder = self.new_folder()
        planes = noise((40, 7, 13), np.uint16, seed=17) // 16
        paths = write_slices(folder, planes, rescales=[(1, -1024)] * 40)
        for path, slope in zip(paths, commas):
            data = pydicom.dcmread(path)
            give_rescale(data, slope, "-1024")
            data.save_as(path)
        meant, told = self.read_on_one_map(paths[0])
        np.testing.assert_array_equal(meant, planes - 1024.0)
        self.assertEqual(told, ['s00.dcm gives a Rescale Slope of "1,01", which is a number only as far as "1", s01.dcm '
                                'a Rescale Slope of "1,02", which is a number only as far as "1", s02.dcm a Rescale '
                                'Slope of "1,03", which is a number only as far as "1" and 37 more files the like; the '
                                "project takes the slope as 1"])

        folder = self.new_folder()
        slopes = ["0", "abc", "1,5", "1e308", "0", "xyz", "2,5", "1", "1,5"]
        planes = noise((len(slopes), 7, 13), np.uint16, seed=18) // 16
        paths = write_slices(folder, planes, rescales=[(1, -1024)] * len(slopes))
        for path, slope in zip(paths, slopes):
            data = pydicom.dcmread(path)
            give_rescale(data, slope, "-1024")
            data.save_as(path)
        meant, told = self.read_on_one_map(paths[0])
        np.testing.assert_array_equal(meant, planes * np.array([1, 1, 1, 1, 1, 1, 2, 1, 1.0])[:, None, None] - 1024)
        beyond = "by which the stored values from 0 to 65535 would stand for numbers beyond those that a float holds"
        self.assertEqual(told[:-1], [
            "s00.dcm and s04.dcm give a Rescale Slope of 0, by which every value would stand for the intercept; the "
            "project takes the slope as 1",
            's01.dcm gives a Rescale Slope of "abc" and s05.dcm a Rescale Slope of "xyz", which are no finite numbers; '
            "the project takes the slope as 1",
            's02.dcm and s08.dcm give a Rescale Slope of "1,5", which is a number only as far as "1" and s06.dcm a '
            'Rescale Slope of "2,5", which is a number only as far as "2"; the project takes the slope as 1 and the '
            "slope as 2",
            f's03.dcm gives a Rescale Slope of "1e308", {beyond}; the project takes the slope as 1'])
        self.assertRegex(told[-1], r"^The slices of the DICOM series of .* are stored on different scales")

        # The frames of one file are told alike.
        frames = noise((40, 7, 13), np.uint16, seed=19) // 16
        path = self.new_folder() / "e.dcm"
        write_scaled_enhanced(path, frames, [(2, -1024)] * 40, "per frame")
        data = pydicom.dcmread(path)
        for frame, slope in zip(data.PerFrameFunctionalGroupsSequence, commas):
            give_rescale(frame.PixelValueTransformationSequence[0], slope, "-1024")
        data.save_as(path)
        meant, told = self.read_on_one_map(path)
        np.testing.assert_array_equal(meant, frames - 1024.0)
        self.assertEqual(told, ['e.dcm gives a Rescale Slope of "1,01", which is a number only as far as "1", a '
                                'Rescale Slope of "1,02", which is a number only as far as "1", a Rescale Slope of '
                                '"1,03", which is a number only as far as "1" and 37 more; the project takes the '
                                "slope as 1"])

    def test_signed_and_unsigned_slices_over_all_16_bits_stand_for_their_values_within_the_bound_said(self):
        signed, unsigned = noise((2, 7, 13), np.int16, seed=9), noise((2, 7, 13), np.uint16, seed=10)
        signed[:, 0, 0], unsigned[:, 0, 0] = -32768, 65535
        folder = self.new_folder()
        paths = write_slices(folder, [unsigned[0], signed[0], unsigned[1], signed[1]])
        self.assert_on_one_scale(paths, exact=False)

    def test_frames_of_their_own_pixel_value_transformation_stand_for_its_values(self):
        frames = noise((4, 7, 13), np.uint16, seed=4) // 16
        for rescales, lacking, exact in [
            ([(1, -1024), (2, -1024), (3, -1000), (1, -1024)], (), True),
            ([(1, "1000000000"), (1, "1000000099"), (2, "1000000000"), (1, "1000000000")], (), True),
            ([(0.00123, 0), (0.00456, 0), (0.00789, 0), (0.001, 0)], (), False),
            # Stored as it is, as a file without any transformation.
            ([(2, 0), (3, 0), (None, None), (4, 0)], (2,), True),
        ]:
            with self.subTest(rescales=rescales):
                path = self.new_folder() / "e.dcm"
                write_scaled_enhanced(path, frames, rescales, "per frame", lacking)
                self.assert_on_one_scale([path], exact)

    def test_files_whose_shared_pixel_value_transformations_differ_are_on_one_scale(self):
        folder = self.new_folder()
        frames = noise((2, 4, 7, 13), np.uint16, seed=6) // 16
        for i, slope in enumerate([1, 4]):
            write_scaled_enhanced(folder / f"e{i}.dcm", frames[i], [(slope, -50)] * 4, "shared")
            data = pydicom.dcmread(folder / f"e{i}.dcm")
            data.InstanceNumber, data.ImagePositionPatient = i + 1, [0, 0, 4 * i]
            data.save_as(folder / f"e{i}.dcm")
        self.assert_on_one_scale(sorted(folder.glob("e*.dcm")), exact=True)

    def test_a_slice_whose_values_cannot_be_read_refuses_them_all_by_its_name(self):
        """Its values would have no place on the scale."""
        folder = self.new_folder()
        paths = write_slices(folder, noise((3, 7, 13), np.uint16, seed=8), rescales=[(1, 0), (2, 0), (3, 0)])
        paths[1].write_bytes(paths[1].read_bytes()[:-50])
        result = probe("read", paths[0], folder / "out")
        self.assertEqual(result.returncode, REFUSED, result.stderr)
        self.assertIn(f"Cannot read {paths[1]}: Its pixel data is cut short", result.stderr)

    def test_slices_stored_alike_keep_their_voxels(self):
        for dtype, rescales in [(np.uint16, [(1, -1024)] * 3), (np.int16, [(2.5, 10)] * 3), (np.uint8, None)]:
            with self.subTest(np.dtype(dtype).name):
                folder = self.new_folder()
                planes = noise((3, 7, 13), dtype, seed=7)
                volume, _, told = self.read(write_slices(folder, planes, rescales=rescales)[0])
                lifted = planes.astype(int) - min(planes.min(), 0)
                self.assert_same(volume, lifted.astype(np.uint16 if dtype != np.uint8 else np.uint8)[None, ..., None])
                self.assertEqual([notice for notice in told if "scales" in notice], [])


class Mixed(FolderTest):
    def test_files_of_two_series_are_refused_by_their_names(self):
        """Without instance numbers, the names alone put the files of two series in one."""
        folder = self.new_folder()
        for i, plane in enumerate(noise((5, 1, 7, 13, 1), np.uint16)):
            series = dict(SeriesNumber=1 + i // 3, Modality="CT" if i < 3 else "MR")
            write_dicom(folder / f"s{i}.dcm", plane, ImagePositionPatient=[0, 0, i], **series)
        result = probe("read", folder / "s0.dcm", folder / "out")
        self.assertEqual(result.returncode, REFUSED, result.stderr)
        self.assertRegex(result.stderr, r"E: Cannot read \S*s0\.dcm: they are of 2 DICOM series, which are not one "
                                        r"volume: series 1 \(CT, 3 files: s0\.dcm to s2\.dcm\), series 2 \(MR, 2 files: "
                                        r"s3\.dcm to s4\.dcm\)")


unittest.main()
