"""The Python module as a script meets it: volumes in and out of projects and NumPy, annotations in and out of files,
and errors that stay errors."""
import csv
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
from pathlib import Path
from unittest import mock

import h5py
import numpy as np
import tifffile

import _pytevoran
import pytevoran as tv

VOXELS = Path(__file__).parents[1] / "foundation" / "voxels"
sys.path[:0] = [str(VOXELS / "probe"), str(VOXELS / "readers"), str(Path(__file__).parents[1] / "projectfileio")]
from leftovers import LAST_CHANGE, cut_log, damage_manifest, held_open, leave_working_copy
from packers import imaris_bytes
from probe import DATA_TYPES, FolderTest, noise


NOBODY = 65534


def write_tiff(path, volume):
    """A stack of (z, y, x, channel), the channels interleaved."""
    layout = dict(planarconfig="contig") if volume.shape[-1] > 1 else {}
    tifffile.imwrite(path, volume if volume.shape[-1] > 1 else volume[..., 0], photometric="minisblack", **layout)


def convert(source, folder, name):
    """The project file of a new project converted from the source."""
    project = tv.CreateProject(tv.path(str(folder)), name)
    driver = tv.ConversionDriver()
    driver.SetInput(source)
    driver.SetOutput(project)
    driver.Start()
    file = Path(project.GetPathToQzgFile().string())
    project.Close()
    return file


class Volumes(FolderTest):
    def test_a_converted_tiff_reads_back_exactly_from_the_reopened_project(self):
        folder = self.new_folder()
        for dtype in DATA_TYPES:
            for channels in (1, 2, 3, 4):
                with self.subTest(dtype=dtype.__name__, channels=channels):
                    volume = noise((5, 7, 13, channels), dtype)
                    name = f"{dtype.__name__}_{channels}"
                    write_tiff(folder / f"{name}.tif", volume)
                    source = tv.OpenTIFF(str(folder / f"{name}.tif"))
                    self.assertEqual((source.GetSize().x, source.GetChannelsCount()), (13, channels))

                    reopened = tv.OpenProject(tv.path(str(convert(source, folder, name))))
                    self.assertEqual(reopened.GetChannelCount(), channels)
                    block = tv.GetCustomBlock(reopened, 0, reopened.GetPyramidHeight(), tv.vec3(0, 0, 0),
                                              tv.vec3(13, 7, 5), True)
                    self.assert_same(tv.GetRasterAsNumpyArray(block), volume)

    def test_a_box_of_a_frame_or_depth_that_the_project_lacks_is_an_error(self):
        folder = self.new_folder()
        write_tiff(folder / "one.tif", noise((3, 4, 5, 1), np.uint8))
        project = tv.OpenProject(tv.path(str(convert(tv.OpenTIFF(str(folder / "one.tif")), folder, "one"))))
        height = project.GetPyramidHeight()
        for frame, depth, reason in ((1, height, "no frame 1: it has 1"), (-1, height, "no frame -1"),
                                     (0, height + 1, f"no depth {height + 1}")):
            for synchronous in (True, False):
                with self.subTest(frame=frame, depth=depth, synchronous=synchronous):
                    with self.assertRaisesRegex(RuntimeError, reason):
                        tv.GetCustomBlock(project, frame, depth, tv.vec3(0, 0, 0), tv.vec3(5, 4, 3), synchronous)
        self.assertEqual(tv.GetCustomBlock(project, 0, height, tv.vec3(0, 0, 0), tv.vec3(5, 4, 3)).GetSize().x, 5)
        project.Close()

    def test_a_hyperstack_keeps_its_channels_time_points_and_spacing(self):
        imagej = dict(imagej=True, resolution=(4, 4))
        # name: the written array with its axes, tifffile's options, (channels, planes, frames), voxel size in μm.
        for name, (axes, volume), options, shape, spacing in [
            ("zcyx.tif", ("ZCYX", noise((16, 3, 7, 13), np.uint8)),
             dict(**imagej, metadata=dict(axes="ZCYX", spacing=2, unit="um")), (3, 16, 1), (0.25, 0.25, 2)),
            ("zcyx16.tif", ("ZCYX", noise((16, 3, 7, 13), np.uint16)),
             dict(**imagej, metadata=dict(axes="ZCYX", spacing=2, unit="micron")), (3, 16, 1), (0.25, 0.25, 2)),
            ("tzyx.tif", ("TZYX", noise((3, 10, 7, 13), np.uint16)),
             dict(**imagej, metadata=dict(axes="TZYX", spacing=0.5, unit="um")), (1, 10, 3), (0.25, 0.25, 0.5)),
            ("czyx.ome.tif", ("CZYX", noise((3, 4, 7, 13), np.uint16)),
             dict(metadata=dict(axes="CZYX", PhysicalSizeX=0.25, PhysicalSizeY=0.25, PhysicalSizeZ=2)), (3, 4, 1),
             (0.25, 0.25, 2)),
        ]:
            with self.subTest(name):
                folder = self.new_folder()
                tifffile.imwrite(folder / name, volume, photometric="minisblack", **options)
                project = tv.OpenProject(tv.path(str(convert(tv.OpenTIFF(str(folder / name)), folder, "p"))))
                channels, depth, frames = shape
                self.assertEqual((project.GetChannelCount(), project.GetFrameCount()), (channels, frames))
                size, unit = project.GetVoxelSize(), project.GetVoxelUnit()
                micrometres = {"nm": 1e-3, "μm": 1}[unit]
                np.testing.assert_allclose([size.x * micrometres, size.y * micrometres, size.z * micrometres], spacing)

                expected = volume.reshape(frames, depth, channels, 7, 13) if axes == "ZCYX" else \
                    volume.reshape(frames, channels, depth, 7, 13).swapaxes(1, 2)
                for frame in range(frames):
                    block = tv.GetCustomBlock(project, frame, project.GetPyramidHeight(), tv.vec3(0, 0, 0),
                                              tv.vec3(13, 7, depth), True)
                    self.assert_same(tv.GetRasterAsNumpyArray(block), np.moveaxis(expected[frame], 1, -1))

    def test_what_a_conversion_leaves_out_reaches_the_script_as_a_warning(self):
        folder = self.new_folder()
        write_tiff(folder / "five.tif", noise((3, 4, 5, 5), np.uint8))
        with self.assertWarnsRegex(UserWarning, "five.tif has 5 channels, more than a project holds: channels 1 to 4 "
                                                "are kept and channel 5 is dropped"):
            convert(tv.OpenTIFF(str(folder / "five.tif")), folder, "five")
        files = [str(folder / f"cell_{wavelength}.tif") for wavelength in (488, 561)]
        for file in files:
            write_tiff(file, noise((3, 4, 5, 1), np.uint8))
        with self.assertWarnsRegex(UserWarning, "2 files are read as time points, .*cell_488.tif the first and "
                                                ".*cell_561.tif the last"):
            convert(tv.OpenTIFFs(tv.StringList(files), True), folder, "cells")
        write_tiff(folder / "four.tif", noise((3, 4, 5, 4), np.uint8))
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            convert(tv.OpenTIFF(str(folder / "four.tif")), folder, "four")

    def test_a_dicom_series_is_spaced_by_its_positions_and_never_mixed_with_another(self):
        from packers import write_dicom
        folder = self.new_folder()
        # A CT whose slices step 2.5 mm, one of them missing, and 1 mm thick, beside an MR.
        for i, z in enumerate([0, 2.5, 5, 10, 12.5]):
            write_dicom(folder / f"ct{i}.dcm", noise((1, 4, 5, 1), np.uint16, seed=i), InstanceNumber=i + 1,
                        SeriesNumber=1, Modality="CT", ImagePositionPatient=[0, 0, z], SliceThickness=1.0)
        for i in range(2):
            write_dicom(folder / f"mr{i}.dcm", noise((1, 4, 5, 1), np.uint16), InstanceNumber=i + 1, SeriesNumber=2,
                        Modality="MR")
        # Listing the CT's files, a script is told of the MR that the list leaves out.
        description = tv.DirectoryDescription()
        with self.assertWarnsRegex(UserWarning, r"only series 1 \(CT, 5 files: ct0.dcm to ct4.dcm\) is read; left out: "
                                                r"series 2 \(MR, 2 files: mr0.dcm to mr1.dcm\)"):
            description.InspectByReferenceFile(str(folder / "ct0.dcm"))
        ct = description.GetFileList()
        with self.assertWarnsRegex(UserWarning, "but 5 mm from ct2.dcm to ct3.dcm, where 1 slice is missing"):
            project = tv.OpenProject(tv.path(str(convert(tv.OpenDICOMs(ct), folder, "ct"))))
        self.assertEqual((round(project.GetVoxelSize().z, 4), project.GetVoxelUnit()), (2.5, "mm"))
        project.Close()

        both = tv.StringList([str(path) for path in sorted(folder.glob("*.dcm"))])
        with self.assertRaisesRegex(RuntimeError, r"they are of 2 DICOM series, which are not one volume: series 1 \(CT, "
                                                  r"5 files: ct0.dcm to ct4.dcm\), series 2 \(MR, 2 files"):
            convert(tv.OpenDICOMs(both), folder, "both")

    def test_listing_a_numbered_series_a_script_is_told_what_it_leaves_out_and_which_numbers_it_skips(self):
        folder = self.new_folder()
        for z in (1, 2, 4):
            write_tiff(folder / f"z{z}.tif", noise((1, 4, 5, 1), np.uint8, seed=z))
        (folder / "z5.tif").mkdir()
        description = tv.DirectoryDescription()
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            description.InspectByReferenceFile(str(folder / "z1.tif"))
        reference = folder / "z1.tif"
        self.assertEqual([(warning.category, str(warning.message)) for warning in caught], [
            (UserWarning, f"The series of {reference} leaves out z5.tif, which is a folder"),
            (UserWarning, f"The numbers of the series of {reference} skip z3.tif: the files on either side of each gap "
                          f"are read as neighbours")])
        self.assertEqual([Path(file).name for file in description.GetFileList()], ["z1.tif", "z2.tif", "z4.tif"])

    def test_a_file_of_a_listed_series_that_cannot_be_read_is_named_in_the_error(self):
        from packers import write_dicom
        folder = self.new_folder()
        for i in range(3):
            write_tiff(folder / f"v{i}.tif", noise((1, 4, 5, 1), np.uint8 if i == 1 else np.uint16))
            planes = noise((2, 4, 5, 1), np.uint16, seed=i)
            write_dicom(folder / f"ct{i}.dcm", planes, InstanceNumber=i + 1, ImagePositionPatient=[0, 0, 2 * i])
        (folder / "ct2.dcm").write_bytes((folder / "ct2.dcm").read_bytes()[:-8])
        # A script lists the files itself, so the conversion meets the odd one, and says which it is and why.
        for source, reason in [
            (tv.OpenTIFFs(tv.StringList([str(folder / f"v{i}.tif") for i in range(3)]), False),
             r"Cannot read plane 1 from \S*/v1\.tif: its size or type differs from the first plane's"),
            (tv.OpenDICOMs(tv.StringList([str(folder / f"ct{i}.dcm") for i in range(3)])),
             r"Cannot read \S*/ct2\.dcm: Its pixel data is cut short"),
        ]:
            with self.subTest(reason), self.assertRaisesRegex(RuntimeError, rf"could not be read at .*: {reason}\Z"):
                convert(source, self.new_folder(), "odd")

    def test_what_opening_did_to_a_damaged_database_reaches_the_script_as_a_warning(self):
        folder = self.new_folder()
        write_tiff(folder / "stack.tif", noise((3, 4, 5, 1), np.uint8))
        file = convert(tv.OpenTIFF(str(folder / "stack.tif")), folder, "volume").resolve()
        saved = tv.OpenProject(tv.path(str(file)))
        saved.SetCitation("saved")
        del saved

        database = file.parent / "volume_meta"
        for damage, citation, warning in [
                (damage_manifest, "saved", rf"\A{database} is damaged and is kept as ({database}\.damaged-\w+); the "
                                           rf"project database is restored from {file.with_suffix('.qzm')}, saved at "
                                           rf"\S+Z, and the changes made after that may be in \1\Z"),
                (cut_log, "unsaved", rf"\AThe last change in {database} was cut short, as a crash leaves it, and is "
                                     rf"gone; the changes before it are kept\Z")]:
            with self.subTest(damage.__name__):
                damage(leave_working_copy(file, "unsaved", LAST_CHANGE))
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    project = tv.OpenProject(tv.path(str(file)))
                self.assertEqual([warning.category for warning in caught], [UserWarning])
                self.assertRegex(str(caught[0].message), warning)
                self.assertEqual(caught[0].filename, __file__)
                self.assertEqual(project.GetCitation(), citation)
                del project

        # One that opens whole says nothing, and a script may make a warning an error.
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(tv.OpenProject(tv.path(str(file))).GetCitation(), "unsaved")
            cut_log(leave_working_copy(file, "unsaved", LAST_CHANGE))
            with self.assertRaisesRegex(UserWarning, "was cut short"):
                tv.OpenProject(tv.path(str(file)))

    def test_every_call_that_opens_a_project_warns_of_a_last_change_cut_short(self):
        folder = self.new_folder()
        (folder / "scene.ims").write_bytes(imaris_bytes(noise((1, 2, 4, 5, 1), np.uint8)))
        write_tiff(folder / "default.0.tif", noise((1, 6, 7, 1), np.uint16))
        (folder / "tree.json").write_text('{"levels": 1, "block_filename": "default.0.tif", "voxelsize_used_um": '
                                          '[1, 1, 1], "origin_um": [0, 0, 0], "swc_offset_um": [0, 0, 0]}')
        for name, file, open_project in [
                ("OpenProjectWithKey", folder / "scene.ims", lambda path: tv.OpenProjectWithKey(path, "key")),
                ("OpenProjectForImportingEncrypted", folder / "scene.ims", tv.OpenProjectForImportingEncrypted),
                ("OpenMouselight", folder / "tree.json", tv.OpenMouselight)]:
            with self.subTest(name):
                cut_log(leave_working_copy(file, "kept", LAST_CHANGE))
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    project = open_project(tv.path(str(file)))
                self.assertEqual([str(warning.message) for warning in caught],
                                 [f"The last change in {file.with_name(file.stem + '_meta')} was cut short, as a "
                                  f"crash leaves it, and is gone; the changes before it are kept"])
                self.assertEqual(project.GetCitation(), "kept")
                del project

    def test_why_a_project_was_refused_reaches_the_script_as_a_warning(self):
        folder = self.new_folder()
        write_tiff(folder / "stack.tif", noise((3, 4, 5, 1), np.uint8))
        file = convert(tv.OpenTIFF(str(folder / "stack.tif")), folder, "volume").resolve()

        # Held by another process.
        with held_open(file):
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                project = tv.OpenProject(tv.path(str(file)))
        self.assertEqual(project.GetStatus(), tv.PS_INVALID)
        self.assertEqual([(warning.category, str(warning.message), warning.filename) for warning in caught],
                         [(UserWarning, f"{file} cannot be opened: it is open in another Tevoran", __file__)])

        # A working copy that its user may not write. Root may write anywhere, so there the script runs as nobody,
        # who owns the project but not its working copy.
        database = leave_working_copy(file, "unsaved")
        left = sorted(database.iterdir())
        for path in [*left, database]:
            path.chmod(0o444 if path.is_file() else 0o555)
        script = ("import sys, warnings, pytevoran as tv\n"
                  "with warnings.catch_warnings(record=True) as caught:\n"
                  "    warnings.simplefilter('always')\n"
                  "    project = tv.OpenProject(tv.path(sys.argv[1]))\n"
                  "print(project.GetStatus() == tv.PS_INVALID)\n"
                  "for warning in caught: print(warning.category.__name__, warning.message)")
        as_nobody = {}
        if os.geteuid() == 0:
            as_nobody = dict(user=NOBODY, group=NOBODY, extra_groups=[])
            for path in [*file.parent.iterdir(), file.parent]:
                if path != database:
                    os.chown(path, NOBODY, NOBODY)
            for parent in file.parents:
                self.addCleanup(parent.chmod, parent.stat().st_mode)
                parent.chmod(parent.stat().st_mode | stat.S_IXOTH)
        run = subprocess.run([sys.executable, "-c", script, str(file)], capture_output=True, text=True, check=True,
                             env={**os.environ, "HOME": str(file.parent)}, **as_nobody)
        self.assertEqual(run.stdout.splitlines(), [
            "True", f"UserWarning {file} cannot be opened: the working copy of its database, {database}, cannot be "
                    f"written to"])
        self.assertEqual(sorted(database.iterdir()), left)

    def test_a_source_that_did_not_open_is_refused_and_the_project_is_left_as_it_was(self):
        folder = self.new_folder()
        (folder / "empty.tif").touch()
        write_tiff(folder / "ordinary.tif", noise((3, 4, 5, 1), np.uint8))
        for name in ("missing", "empty"):
            with self.subTest(name):
                project = tv.CreateProject(tv.path(str(folder)), name)
                file = Path(project.GetPathToQzgFile().string())
                created = file.read_bytes()
                driver = tv.ConversionDriver()
                driver.SetInput(tv.OpenTIFF(str(folder / f"{name}.tif")))
                driver.SetOutput(project)
                with self.assertRaisesRegex(RuntimeError, "The source is empty or could not be opened"):
                    driver.Start()
                self.assertEqual((project.GetBlockSize().x, project.GetFrameCount()), (0, 0))
                project.Close()
                self.assertEqual(file.read_bytes(), created)

                # The same driver converts a source that opens.
                project = tv.CreateProject(tv.path(str(folder)), f"{name}_then_ordinary")
                driver.SetInput(tv.OpenTIFF(str(folder / "ordinary.tif")))
                driver.SetOutput(project)
                driver.Start()
                self.assertEqual((project.GetStatus(), project.GetFrameCount()), (tv.PS_VALID, 1))
                project.Close()

    def test_a_raster_holds_a_strided_array_and_gives_it_back(self):
        whole = noise((6, 9, 11, 4), np.uint16)
        for array in (whole[::2, 1::3, ::-1, :2], whole[:, :, ::2, 3], np.asfortranarray(whole[1:4])):
            with self.subTest(shape=array.shape, strides=array.strides):
                raster = tv.GetRasterFromNumpyArray(array)
                size = raster.GetSize()
                self.assertEqual((size.z, size.y, size.x), array.shape[:3])
                expected = array if array.ndim == 4 else array[..., np.newaxis]
                self.assert_same(tv.GetRasterAsNumpyArray(raster), expected)
                self.assert_same(tv.GetRasterAsNumpyArray(raster, True), expected)

    def test_several_channels_need_the_channel_axis(self):
        raster = tv.GetRasterFromNumpyArray(np.zeros((1, 2, 3, 2), np.uint8))
        with self.assertRaisesRegex(RuntimeError, "channel axis"):
            tv.GetRasterAsNumpyArray(raster, False)
        single = tv.GetRasterFromNumpyArray(np.ones((1, 2, 3), np.float32))
        self.assertEqual(tv.GetRasterAsNumpyArray(single, False).shape, (1, 2, 3))

    def test_slic_labels_the_masked_voxels_and_refuses_a_mask_of_another_size(self):
        z, y, x = np.mgrid[:12, :16, :20]
        volume = (200 * ((x < 10) ^ (y < 8)) + z).astype(np.uint8)
        mask = np.zeros(volume.shape, np.uint8)
        mask[2:10, 3:13, 4:18] = 1
        labels = tv.GetRasterAsNumpyArray(tv.SLIC(tv.GetRasterFromNumpyArray(volume), tv.GetRasterFromNumpyArray(mask),
                                                  tv.vec3(1, 1, 1), 0.1, 8), False)
        self.assertEqual((labels.shape, labels.dtype), (volume.shape, np.uint16))
        self.assertFalse(labels[mask == 0].any())
        self.assertEqual(set(np.unique(labels[mask == 1])), set(range(1, labels.max() + 1)))
        self.assertGreaterEqual(labels.max(), 4)
        elsewhere = tv.SLIC(tv.GetRasterFromNumpyArray(volume), tv.GetRasterFromNumpyArray(mask[1:]), tv.vec3(1, 1, 1),
                            0.1, 8)
        self.assertFalse(elsewhere.Valid())

    def test_slic_ends_at_any_finite_spacing_and_refuses_any_other(self):
        volume = np.zeros((6, 8, 40), np.uint8)
        mask = np.zeros(volume.shape, np.uint8)
        mask[1:5, 1:7, 1:39] = 1
        data, selected = tv.GetRasterFromNumpyArray(volume), tv.GetRasterFromNumpyArray(mask)
        for spacing in [(1e9, 1, 1), (1, 1e9, 1), (1, 1, 1e-9)]:
            with self.subTest(spacing=spacing):
                labels = tv.GetRasterAsNumpyArray(tv.SLIC(data, selected, tv.vec3(*spacing), 0.1, 600), False)
                self.assertTrue(labels[mask == 1].all())
                self.assertFalse(labels[mask == 0].any())
        for spacing in [(0, 1, 1), (1, -1, 1), (1, 1, float("inf")), (float("nan"), 1, 1)]:
            with self.subTest(spacing=spacing):
                self.assertFalse(tv.SLIC(data, selected, tv.vec3(*spacing), 0.1, 600).Valid())


class Filters(FolderTest):
    def test_each_filter_reads_its_function_of_the_source(self):
        folder = self.new_folder()
        volume = noise((3, 4, 7, 1), np.uint16)
        halved = volume // 2
        write_tiff(folder / "a.tif", volume)
        write_tiff(folder / "b.tif", halved)
        source, other = tv.OpenTIFF(str(folder / "a.tif")), tv.OpenTIFF(str(folder / "b.tif"))
        plane = volume[1:2].astype(np.float64)
        cases = [
            ("ConvertTo8Bit", tv.ConvertTo8Bit(source), (volume[1:2] >> 8).astype(np.uint8)),
            ("ConvertTo16Bit", tv.ConvertTo16Bit(source), volume[1:2]),
            ("ConvertToFloat", tv.ConvertToFloat(source), (plane / 65535).astype(np.float32)),
            ("Invert", tv.Invert(source), 65535 - volume[1:2]),
            ("ApplyTransform", tv.ApplyTransform(source, 0.5, 3.0), (plane * 0.5 + 3).astype(np.uint16)),
            ("Combine2", tv.Combine2(source, other), np.concatenate([volume[1:2], halved[1:2]], axis=-1)),
            ("Combine3", tv.Combine3(other, source, other),
             np.concatenate([halved[1:2], volume[1:2], halved[1:2]], axis=-1)),
        ]
        for name, provider, expected in cases:
            with self.subTest(name):
                actual = tv.GetRasterAsNumpyArray(provider.ReadBlock(tv.ivec3(0, 0, 1), tv.ivec3(7, 4, 1), 0))
                self.assertEqual((actual.dtype, actual.shape), (expected.dtype, expected.shape))
                np.testing.assert_allclose(actual, expected, rtol=1e-6)
        whole = source.ReadBlock(tv.ivec3(0, 0, 0), tv.ivec3(7, 4, 1), 0)
        self.assert_same(tv.GetRasterAsNumpyArray(whole), volume[:1])


class Annotations(FolderTest):
    def setUp(self):
        self.folder = self.new_folder()
        write_tiff(self.folder / "stack.tif", noise((4, 8, 9, 1), np.uint8))
        self.project = tv.OpenProject(tv.path(str(convert(tv.OpenTIFF(str(self.folder / "stack.tif")), self.folder,
                                                          "annotated"))))

    def file(self, name, text=None):
        path = self.folder / name
        if text is not None:
            path.write_text(text)
        return str(path)

    def test_counts_cross_csv_and_json(self):
        counts = self.file("counts.csv", "color,x,y,z\nRed,1,2,1\nBlue,3,4,2\n")
        self.assertTrue(self.project.ImportCountCSV("default", counts))
        self.assertEqual(self.project.GetNumberOfCounts("default"), 2)
        self.assertTrue(self.project.ExportCountJSON("default", self.file("counts.json")))
        self.assertTrue(self.project.ExportCountCSV("default", self.file("again.csv")))
        self.assertEqual(Path(self.file("again.csv")).read_text().splitlines()[1:],
                         ["Red,1.000000,2.000000,1.000000", "Blue,3.000000,4.000000,2.000000"])

        self.project.AddExperiment("copy")
        self.assertTrue(self.project.ImportCountJSON("copy", self.file("counts.json")))
        self.assertEqual(self.project.GetNumberOfCounts("copy"), 2)
        self.assertEqual(self.project.GetCurrentExperiment(), "copy")
        self.assertFalse(self.project.ImportCountCSV("default", self.file("missing.csv")))
        self.assertFalse(self.project.ExportCountCSV("unregistered", self.file("never.csv")))
        self.assertFalse(Path(self.file("never.csv")).exists())

    def test_a_multivariate_table_is_imported_and_a_refused_one_changes_nothing(self):
        rows = "".join(f"{i},{i * 0.5},cell{i % 3}\r\n" for i in range(20))
        table = self.file("cells.csv", "id,size,kind\r\n" + rows + "\r\n21,2\n22,1,a,b\n")
        self.assertTrue(self.project.ImportMultivariateDataCSV("default", table))
        self.assertEqual(self.project.GetNumberOfMVDPoints("default"), 21)
        for refused in (self.file("missing.csv"), self.file("narrow.csv", "a,b\n1,2\n"),
                        self.file("huge.csv", "a,b,c\n1,2,3\n1" + "0" * 50 + ",2,3\n")):
            self.assertFalse(self.project.ImportMultivariateDataCSV("default", refused))
            self.assertEqual(self.project.GetNumberOfMVDPoints("default"), 21)
        self.project.DeleteMultivariateData("default")
        self.assertEqual(self.project.GetNumberOfMVDPoints("default"), 0)

    def test_measurements_cross_csv_and_json(self):
        lengths = self.file("lengths.csv", "anchors\n1,2,3,4,5,6,\n0,0,0,3,4,0,\n")
        self.assertTrue(self.project.ImportMeasurementCSV("default", lengths))
        self.assertEqual(self.project.GetNumberOfMeasurements("default"), 2)
        self.assertTrue(self.project.ExportMeasurementJSON("default", self.file("lengths.json")))
        self.project.DeleteMeasurements("default")
        self.assertEqual(self.project.GetNumberOfMeasurements("default"), 0)
        self.assertTrue(self.project.ImportMeasurementJSON("default", self.file("lengths.json")))
        self.assertEqual(self.project.GetNumberOfMeasurements("default"), 2)
        self.assertTrue(self.project.ExportMeasurementCSV("default", self.file("again.csv")))
        self.assertIn("3.000000,4.000000,0.000000", Path(self.file("again.csv")).read_text())

    def test_skeletons_cross_swc_hoc_and_csv(self):
        swc = self.file("neuron.swc", "# id type x y z radius parent\n1 1 0 0 0 2 -1\n2 3 3 0 0 1 1\n3 3 3 4 0 1 2\n"
                                      "4 3 0 4 2 1 2\n")
        self.assertTrue(self.project.ImportSkeletonSWC("default", tv.StringList([swc])))
        self.assertEqual(self.project.GetNumberOfSkeletonNodes("default"), 4)
        # One SWC file for each connected component.
        written = [("ExportSkeletonSWC", "again.swc", ["again00000.swc"]),
                   ("ExportSkeletonHOC", "again.hoc", ["again.hoc"]),
                   ("ExportSkeletonCSV", "again.csv", ["again.csv"]),
                   ("ExportAdjacencyListCSV", "graph.csv", ["graph_adjacency.csv", "graph_positions.csv"])]
        for export, name, files in written:
            with self.subTest(export):
                self.assertTrue(getattr(self.project, export)("default", self.file(name)))
                self.assertTrue(all(Path(self.file(file)).stat().st_size > 0 for file in files))

        for experiment, reimport in [
                ("swc", lambda: self.project.ImportSkeletonSWC("swc", tv.StringList([self.file("again00000.swc")]))),
                ("hoc", lambda: self.project.ImportSkeletonHOC("hoc", tv.StringList([self.file("again.hoc")]))),
                ("vaa3d", lambda: self.project.ImportSkeletonSWCFromVaa3D("vaa3d", swc, tv.vec3(1, 1, 1)))]:
            with self.subTest(experiment):
                self.project.AddExperiment(experiment)
                self.assertTrue(reimport())
                self.assertEqual(self.project.GetNumberOfSkeletonNodes(experiment), 4)
        with self.assertRaisesRegex(TypeError, "argument 3 of type 'std::vector< std::string,std::allocator"):
            self.project.ImportSkeletonSWC("swc", [swc])

    def test_no_skeleton_is_a_file_of_its_header_and_a_path_that_cannot_be_written_fails(self):
        self.assertTrue(self.project.ExportSkeletonCSV("default", self.file("none.csv")))
        with open(self.file("none.csv"), newline="") as table:
            self.assertEqual(list(csv.reader(table)), [["id", "type", "x", "y", "z", "radius", "parent_id"]])
        self.assertTrue(self.project.ExportSkeletonSWC("default", self.file("none.swc")))
        lines = Path(self.file("none00000.swc")).read_text().splitlines()
        self.assertTrue(lines and all(line.startswith("#") for line in lines if line), lines)
        for export, unwritable in [("ExportSkeletonCSV", "stack.tif/none.csv"), ("ExportSkeletonCSV", "."),
                                   ("ExportSkeletonSWC", "stack.tif/none.swc")]:
            with self.subTest(export, path=unwritable):
                self.assertFalse(getattr(self.project, export)("default", self.file(unwritable)))

    def test_meshes_are_imported_and_exported(self):
        obj = self.file("tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n")
        files = tv.PathList()
        files.append(tv.path(obj))
        self.assertTrue(self.project.ImportMeshOBJsSync("default", files))
        meshes = self.project.GetMeshNamesAndSizes("default")
        self.assertIsInstance(meshes, tv.StringIntPairMap)
        self.assertEqual(dict(meshes), {"tetra.obj": (4, 4)})

        exported = self.file("exported.obj")
        self.assertTrue(self.project.ExportMeshOBJs("default", "tetra.obj", exported))
        deadline = time.monotonic() + 60
        # The export reports 100 once, when it is done; that reading ends it.
        while self.project.GetMeshIOPercentage() < 100:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        self.assertEqual(self.project.GetMeshIOPercentage(), 0)
        self.assertEqual(sum(line.startswith("v ") for line in Path(exported).read_text().splitlines()), 4)


class HDF5Annotations(FolderTest):
    SCRIPT = """
import sys
import pytevoran as tv
project = tv.OpenProject(tv.path(sys.argv[1]))
reader = tv.HDF5Reader()
reader.OpenFile(sys.argv[2])
counts, graph = reader.GetCounts(), reader.GetSWCGraph()
print(type(counts).__name__, type(graph).__name__)
print(project.ImportCountLists(counts), project.GetNumberOfCounts("default"))
print(project.ImportSWCGraph(graph), project.GetNumberOfSkeletonNodes("default"))
del counts, graph
"""

    def test_the_points_and_tracings_of_an_imaris_file_reach_a_project_and_are_freed(self):
        folder = self.new_folder()
        write_tiff(folder / "stack.tif", noise((2, 4, 5, 1), np.uint8))
        project = convert(tv.OpenTIFF(str(folder / "stack.tif")), folder, "points")
        with h5py.File(folder / "scene.ims", "w") as file:
            file["DataSet/ResolutionLevel 0/TimePoint 0/Channel 0/Data"] = np.zeros((2, 4, 5), np.uint8)
            image = file.create_group("DataSetInfo/Image")
            for name, value in dict(X=5, Y=4, Z=2, ExtMin0=0, ExtMin1=0, ExtMin2=0, ExtMax0=5, ExtMax1=4,
                                    ExtMax2=2).items():
                image.attrs[name] = np.array(list(str(value)), "S1")
            file["Scene/Content/Points0/CoordsXYZR"] = np.array([[1, 2, 1, 1], [3, 1, 0, 1]], np.float32)
            file["Scene/Content/Filaments0/Graphs/Vertices"] = np.array([[0, 0, 1, 1, 0], [1, 2, 1, 1, 0]], np.float32)
            file["Scene/Content/Filaments0/Graphs/Segments"] = np.array([[0, 1]], np.int64)

        run = subprocess.run([sys.executable, "-c", self.SCRIPT, str(project), str(folder / "scene.ims")],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "SwigPyObject SwigPyObject\nTrue 2\nTrue 2\n")


class PointerObjects(unittest.TestCase):
    """The native side of a proxy: the pointer object under "this", its ownership and its chain of further views."""

    def test_ownership_is_read_and_set_through_the_pointer_object(self):
        pointer = tv.vec3(1, 2, 3).this
        steps = [(pointer.own, (), True), (pointer.disown, (), None), (pointer.own, (), False),
                 (pointer.acquire, (), None), (pointer.own, (), True), (pointer.own, (0,), True),
                 (pointer.own, ("yes",), False), (pointer.own, (), True)]
        for number, (method, arguments, result) in enumerate(steps):
            with self.subTest(number=number, method=method.__name__):
                self.assertIs(method(*arguments), result)
        with self.assertRaises(TypeError):
            pointer.own(True, False)

    def test_a_chain_takes_only_pointer_objects_and_the_newest_replaces_the_next(self):
        vector = tv.vec3(1, 2, 3)
        first, second = tv.vec3(4, 5, 6).this, tv.vec3(7, 8, 9).this
        self.assertIsNone(vector.this.next())
        vector.this.append(first)
        held = sys.getrefcount(first)
        vector.this.append(second)
        self.assertIs(vector.this.next(), second)
        self.assertIsNone(second.next())
        self.assertEqual(sys.getrefcount(first), held - 1)
        self.assertEqual(repr(vector.this).count("<Swig Object of type 'glm::tvec3< float,glm::highp > *' at "), 2)
        with self.assertRaisesRegex(TypeError, "^Attempt to append a non SwigPyObject$"):
            vector.this.append(5)
        self.assertIs(vector.this.next(), second)

    def test_every_init_function_refuses_to_chain_anything_but_a_pointer_object(self):
        vector = tv.vec3(1, 2, 3)
        names = [name for name in dir(_pytevoran) if name.endswith("_swiginit")]
        self.assertIn("vec3_swiginit", names)
        for name in names:
            with self.subTest(name):
                with self.assertRaisesRegex(TypeError, "^Attempt to append a non SwigPyObject$"):
                    getattr(_pytevoran, name)(vector, 5)
        self.assertEqual((vector.x, vector.z), (1, 3))
        self.assertIsNone(vector.this.next())

    def test_an_init_function_gives_an_instance_its_pointer_object_or_chains_one(self):
        vector = tv.vec3.__new__(tv.vec3)
        self.assertIsNone(_pytevoran.vec3_swiginit(vector, _pytevoran.new_vec3(1, 2, 3)))
        self.assertEqual(vector.y, 2)
        view = _pytevoran.new_vec3(4, 5, 6)
        _pytevoran.vec3_swiginit(vector, view)
        self.assertIs(vector.this.next(), view)
        self.assertEqual(vector.y, 2)
        with self.assertRaisesRegex(TypeError, "swiginit expected 2 arguments, got 1"):
            _pytevoran.vec3_swiginit(vector)


class Errors(unittest.TestCase):
    """Each failure is an exception of the specified class, and the process goes on."""

    def test_each_fault_raises_its_error(self):
        empty, other = tv.IntList(), tv.IntList([3])
        handle = tv.FileHandle()
        cases = [
            (TypeError, "in method 'OpenHDF5', argument 1 of type 'std::string'", lambda: tv.OpenHDF5(None)),
            (TypeError, "argument 1 of type 'std::vector< std::string", lambda: tv.OpenDICOMs(["a.dcm", "b.dcm"])),
            (TypeError, "in method 'OpenTIFFs', argument 2 of type 'bool'", lambda: tv.OpenTIFFs(tv.StringList(), 1)),
            (TypeError, "argument 4 of type 'glm::vec3 const'",
             lambda: tv.Project.ImportCountCSVFromVaa3D(None, "e", "f", (1, 2, 3))),
            (TypeError, "Wrong number or type of arguments for overloaded function 'GetRasterAsNumpyArray'",
             lambda: tv.GetRasterAsNumpyArray(tv.Raster(), 1)),
            (OverflowError, "in method 'new_ivec3', argument 1 of type 'int'", lambda: tv.ivec3(2**31, 0, 0)),
            (ValueError, "invalid null reference in method 'ConvertTo8Bit', argument 1 of type 'DataProvider'",
             lambda: tv.ConvertTo8Bit(None)),
            (ValueError, "invalid null reference in method 'Project_GetCurrentExperiment', argument 1",
             lambda: tv.Project.GetCurrentExperiment(None)),
            (IndexError, "index out of range", lambda: other[1]),
            (IndexError, "index out of range", lambda: other[-2]),
            (IndexError, "pop from empty container", lambda: empty.pop()),
            (IndexError, "front of empty container", lambda: empty.front()),
            (IndexError, "back of empty container", lambda: empty.back()),
            (IndexError, "pop from empty container", lambda: empty.pop_back()),
            (ValueError, "a position of another list", lambda: empty.erase(other.begin())),
            (ValueError, "a position of another list", lambda: other.erase(other.end())),
            (ValueError, "a position of another list", lambda: empty.insert(other.begin(), 5)),
            (ValueError, "the count exceeds the buffer", lambda: handle.Read("ab", 4)),
            (ValueError, "the count exceeds the buffer", lambda: handle.Write("ab", 4)),
            (RuntimeError, "nonexistent", lambda: tv.FileSystem.MkDir(tv.path("/nonexistent/a/b"))),
            (RuntimeError, "can only be made from a NumPy array", lambda: tv.GetRasterFromNumpyArray(None)),
            (RuntimeError, "not elements of the format",
             lambda: tv.GetRasterFromNumpyArray(np.zeros((1, 1, 1), np.int64))),
        ]
        for error, message, call in cases:
            with self.subTest(message):
                with self.assertRaises(error) as raised:
                    call()
                self.assertIn(message, str(raised.exception))
        self.assertEqual((list(other), len(empty)), ([3], 0))

    def test_missing_files_are_failures_not_crashes(self):
        missing = tv.StringList(["/nonexistent.img"])
        openers = [lambda: tv.OpenTIFF("/nonexistent.tif"), lambda: tv.OpenTIFFs(missing, True),
                   lambda: tv.OpenPNGs(missing), lambda: tv.OpenPNGs(tv.StringList()), lambda: tv.OpenJPEGs(missing),
                   lambda: tv.OpenDICOMs(missing), lambda: tv.OpenHDF5("/nonexistent.ims"),
                   lambda: tv.OpenHDF5("/etc/hostname"), lambda: tv.OpenOlympus("/nonexistent.oir")]
        for number, opener in enumerate(openers):
            with self.subTest(number):
                provider = opener()
                self.assertEqual(provider.GetSize().x, 0)
                self.assertFalse(provider.ReadBlock(tv.ivec3(0, 0, 0), tv.ivec3(1, 1, 1), 0).Valid())
        self.assertEqual(tv.OpenProject(tv.path("/nonexistent/volume.qzg")).GetStatus(), tv.PS_INVALID)
        self.assertFalse(tv.FileSystem.OpenFile(tv.path("/nonexistent.bin")).Valid())
        self.assertFalse(tv.exists(tv.path("/nonexistent.bin")))

    def test_a_missing_numpy_is_an_import_error(self):
        raster = tv.GetRasterFromNumpyArray(np.ones((1, 2, 3), np.uint8))
        with mock.patch.dict(sys.modules, {"numpy": None}):
            with self.assertRaisesRegex(ImportError, "^GetRasterAsNumpyArray needs the Python module numpy, which "
                                                     "cannot be imported: import of numpy halted"):
                tv.GetRasterAsNumpyArray(raster)
        self.assertEqual(tv.GetRasterAsNumpyArray(raster).shape, (1, 2, 3, 1))

    def test_a_str_buffer_within_its_size_is_read_into(self):
        with tempfile.NamedTemporaryFile() as file:
            file.write(b"abc")
            file.flush()
            handle = tv.FileSystem.OpenFile(tv.path(file.name))
            self.assertTrue(handle.Read("xyz", 3))
            self.assertFalse(handle.Read("xyzw", 5))


if __name__ == "__main__":
    unittest.main()
