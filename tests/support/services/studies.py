"""Writes the picture archives' test study set, for tests.

    studies.py FOLDER [--instances N | --each-syntax | --large-frames]

One patient, Doe^Jane (P1), with a CT study of two instances, the second of them compressed by dcmcjpeg as lossless JPEG, and
an MR study; a second patient, Roe^Rick (P2), with a CT study; and, apart in FOLDER/unlisted, one instance of a
storage class that has no abbreviation, and in FOLDER/unsound two instances of the CT study whose SOP Instance UIDs
are not UIDs: one climbs out of a folder, the other is longer than 64 characters. With --instances N the set is instead one CT study of N small instances of
P1. With --each-syntax it is instead the first instance of Jane's CT study written once in each transfer syntax that a
store may be offered, as FOLDER/<transfer syntax UID>.dcm under a SOP Instance UID of its own: the compressed ones hold
the pixels as one fragment, as they are, for a store keeps a compressed instance without decoding it. With
--large-frames it is instead one instance of Jane's CT study as a stranger may send it, small files that declare
large frames: 128 frames of 1024 x 1024 16-bit zeros, 256 MiB decoded, as FOLDER/jpeg-ls.dcm in lossless JPEG-LS
(some 25 KB) and as FOLDER/rle.dcm in RLE (some 4 MB), and as FOLDER/jpeg-cut.dcm, the same frames in lossless JPEG
whose second is cut short, which a decoder tells of as corrupt; two such frames as FOLDER/jpeg-ls-two.dcm; and 2,049 such frames, 4 GiB and 2 MiB decoded, more
than an uncompressed copy can hold, in lossless JPEG-LS (some 400 KB) twice, as FOLDER/beyond.dcm with a table of the
frames' offsets and as FOLDER/beyond-untabled.dcm without, which differ only as they came; and one frame of 8192 x
8192 16-bit zeros, 128 MiB decoded, more than a frame may take, likewise as FOLDER/wide.dcm and
FOLDER/wide-untabled.dcm.

Every instance is a file "<SOP Instance UID>.dcm" in FOLDER, and FOLDER/manifest.json lists what readers.py's
"dicom" reader makes of each, for a test to compare with what it retrieved.
"""

import argparse
import json
import os
import subprocess
import sys
import warnings

import numpy
from pydicom.dataset import FileDataset, FileMetaDataset
import pydicom
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.uid import ExplicitVRLittleEndian, CTImageStorage, MRImageStorage, UID

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readers import read_dicom  # noqa: E402

ROOT = "1.2.826.0.1.3680043.2.1125"
# A storage class that no table of abbreviations knows.
UNLISTED_CLASS = ROOT + ".99.1"
UNCOMPRESSED_SYNTAXES = ["1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.1.99"]
COMPRESSED_SYNTAXES = (["1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.51",
                        "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.81",
                        "1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.5"]
                       + [f"1.2.840.10008.1.2.4.{n}" for n in range(100, 109)])


def study(patient, number, modality, sop_class, count, description):
    uid = f"{ROOT}.{number}"
    return [{"patient": patient, "study": uid, "series": uid + ".1", "sop_class": sop_class,
             "sop": f"{uid}.1.{i + 1}", "modality": modality, "description": description} for i in range(count)]


def write_instance(instance, folder, name=None, syntax=ExplicitVRLittleEndian, frames=None, size=16, bits=8):
    """Pixels that vary, or with `frames` given, that many frames of zeros."""
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = instance["sop_class"]
    meta.MediaStorageSOPInstanceUID = instance["sop"]
    meta.TransferSyntaxUID = syntax
    path = os.path.join(folder, name or instance["sop"] + ".dcm")
    data = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    data.is_little_endian = syntax != "1.2.840.10008.1.2.2"
    data.is_implicit_VR = syntax == "1.2.840.10008.1.2"
    name, patient_id = instance["patient"]
    data.PatientName, data.PatientID = name, patient_id
    data.StudyInstanceUID, data.SeriesInstanceUID = instance["study"], instance["series"]
    data.SOPClassUID, data.SOPInstanceUID = instance["sop_class"], instance["sop"]
    data.Modality, data.StudyDate, data.StudyID = instance["modality"], "20240307", "7"
    data.StudyDescription = instance["description"]
    data.SeriesNumber, data.InstanceNumber = 1, 1
    rows = columns = size
    data.Rows, data.Columns = rows, columns
    data.SamplesPerPixel, data.PhotometricInterpretation = 1, "MONOCHROME2"
    data.BitsAllocated, data.BitsStored, data.HighBit, data.PixelRepresentation = bits, bits, bits - 1, 0
    seed = sum(map(ord, instance["sop"]))
    if frames:
        data.NumberOfFrames = frames
        data.PixelData = bytes(frames * rows * columns * bits // 8)
    else:
        data.PixelData = ((numpy.arange(rows * columns) * 7 + seed) % 251).astype(numpy.uint8).tobytes()
    if syntax in COMPRESSED_SYNTAXES:
        data.PixelData = encapsulate([data.PixelData])
        data["PixelData"].VR, data["PixelData"].is_undefined_length = "OB", True
    data.save_as(path, write_like_original=False)
    return path


def compress(path):
    packed = path + ".jpeg"
    subprocess.run(["dcmcjpeg", path, packed], check=True)
    os.replace(packed, path)


def write_each_syntax(folder):
    manifest = {}
    instance = study(("Doe^Jane", "P1"), 1, "CT", CTImageStorage, 1, "CT of the head")[0]
    for number, syntax in enumerate(UNCOMPRESSED_SYNTAXES + COMPRESSED_SYNTAXES):
        each = dict(instance, sop=f"{instance['sop']}.{number + 1}")
        manifest[syntax] = read_dicom(write_instance(each, folder, syntax + ".dcm", UID(syntax)))
    return manifest


def write_large_frames(folder):
    instance = study(("Doe^Jane", "P1"), 1, "CT", CTImageStorage, 1, "CT of the head")[0]
    instance["sop"] += ".128"
    zeros = {size: write_instance(instance, folder, f"zeros-{size}.dcm", frames=1, size=size, bits=16)
             for size in (1024, 8192)}
    copies = (("dcmcjpls", "jpeg-ls", 1024, 128, True), ("dcmcjpls", "jpeg-ls-two", 1024, 2, True),
              ("dcmcrle", "rle", 1024, 128, True),
              ("dcmcjpeg", "jpeg-cut", 1024, 128, True), ("dcmcjpls", "beyond", 1024, 2049, True),
              ("dcmcjpls", "beyond-untabled", 1024, 2049, False), ("dcmcjpls", "wide", 8192, 1, True),
              ("dcmcjpls", "wide-untabled", 8192, 1, False))
    for tool, name, size, frames, has_table in copies:
        packed = os.path.join(folder, name + ".dcm")
        subprocess.run([tool, zeros[size], packed], check=True)
        data = pydicom.dcmread(packed)
        fragment = next(generate_pixel_data_frame(data.PixelData, 1))
        fragments = [fragment] * frames
        if name == "jpeg-cut":
            # The middle of the second frame's codestream left out, its end kept.
            fragments[1] = fragment[:len(fragment) // 2] + fragment[-2:]
        data.NumberOfFrames = frames
        data.PixelData = encapsulate(fragments, has_bot=has_table)
        data.save_as(packed)
    for path in zeros.values():
        os.remove(path)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("folder")
    arguments.add_argument("--instances", type=int, default=0)
    arguments.add_argument("--each-syntax", action="store_true")
    arguments.add_argument("--large-frames", action="store_true")
    options = arguments.parse_args()
    os.makedirs(options.folder, exist_ok=True)
    if options.large_frames:
        write_large_frames(options.folder)
        return
    if options.each_syntax:
        with open(os.path.join(options.folder, "manifest.json"), "w", encoding="utf-8") as out:
            json.dump(write_each_syntax(options.folder), out, indent=1)
        return

    jane, rick = ("Doe^Jane", "P1"), ("Roe^Rick", "P2")
    if options.instances:
        instances = study(jane, 1, "CT", CTImageStorage, options.instances, "CT of the head")
        compressed = set()
    else:
        instances = (study(jane, 1, "CT", CTImageStorage, 2, "CT of the head")
                     + study(jane, 2, "MR", MRImageStorage, 1, "MR of the head")
                     + study(rick, 3, "CT", CTImageStorage, 1, "CT of the head"))
        compressed = {instances[1]["sop"]}

    manifest = {}
    for instance in instances:
        path = write_instance(instance, options.folder)
        if instance["sop"] in compressed:
            compress(path)
        manifest[instance["sop"]] = read_dicom(path)
    if not options.instances:
        unlisted = os.path.join(options.folder, "unlisted")
        os.makedirs(unlisted, exist_ok=True)
        instance = study(rick, 4, "OT", UNLISTED_CLASS, 1, "Other")[0]
        manifest[instance["sop"]] = read_dicom(write_instance(instance, unlisted))
        unsound = os.path.join(options.folder, "unsound")
        os.makedirs(unsound, exist_ok=True)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            for number, uid in enumerate(["../" + instances[0]["sop"], ".".join(["1.2.826"] + ["12345"] * 12)]):
                write_instance(dict(instances[0], sop=uid), unsound, f"unsound{number}.dcm")
    with open(os.path.join(options.folder, "manifest.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, indent=1)


if __name__ == "__main__":
    main()
