"""Independent readers of files the program writes, for tests. Each prints what it read as JSON.

    readers.py account-cache FILE
        The remembered login: a 32-bit version, seventeen texts (a 32-bit byte count before the bytes), and the
        remember flag as one byte, all little-endian, and nothing after it.
    readers.py submission FILE
        The data-sharing service's submission address held in FILE: the kind, then each part in standard Base64 (its
        "+" and "/" left in the path), or a word beginning "no" for a part left out.
    readers.py json-members FILE
        A JSON array of objects: the names of each object's members, in the order the file gives them.
    readers.py dicom FILE
        A DICOM file as pydicom reads it: its UIDs, its transfer syntax and the SHA-256 of its pixel data's bytes.
"""

import base64
import hashlib
import json
import struct
import sys

ACCOUNT_CACHE_FIELDS = [
    "version", "email", "userToken", "userTokenExpiration",
    "awsTokenID", "awsTokenSecret", "awsTokenExpiration", "awsSessionToken", "awsRoleID",
    "awsTokenID_DYDB_S3", "awsTokenSecret_DYDB_S3", "awsTokenExpiration_DYDB_S3", "awsSessionToken_DYDB_S3",
    "awsRoleID_DYDB_S3", "firstName", "lastName", "role", "adminID", "rememberMe",
]


def read_account_cache(data):
    (version,), at = struct.unpack_from("<i", data, 0), 4
    fields = [["version", version]]
    for name in ACCOUNT_CACHE_FIELDS[1:-1]:
        (count,) = struct.unpack_from("<i", data, at)
        if count < 0 or at + 4 + count > len(data):
            raise ValueError(f"{name}: {count} bytes do not fit")
        fields.append([name, data[at + 4:at + 4 + count].decode("utf-8")])
        at += 4 + count
    (flag,) = struct.unpack_from("<B", data, at)
    if flag not in (0, 1) or at + 1 != len(data):
        raise ValueError("the flag is not the last byte")
    fields.append(["rememberMe", bool(flag)])
    return fields


def read_submission(data):
    address = data.decode("utf-8")
    words = address[address.index("/upload/") + len("/upload/"):].split("/")
    return [words[0]] + [word if word.startswith("no") else base64.b64decode(word, validate=True).decode("utf-8")
                         for word in words[1:]]


def read_dicom(path):
    import pydicom

    data = pydicom.dcmread(path)
    return {
        "patient": str(data.PatientID), "study": str(data.StudyInstanceUID), "series": str(data.SeriesInstanceUID),
        "sop_class": str(data.SOPClassUID), "sop": str(data.SOPInstanceUID),
        "transfer_syntax": str(data.file_meta.TransferSyntaxUID),
        "pixels": hashlib.sha256(data.PixelData).hexdigest(),
    }


def read_json_members(data):
    return [[name for name, _ in pairs] for pairs in json.loads(data, object_pairs_hook=lambda pairs: pairs)]


def read_file(reader):
    return lambda path: reader(open(path, "rb").read())


READERS = {"account-cache": read_file(read_account_cache), "submission": read_file(read_submission),
           "json-members": read_file(read_json_members),
           "dicom": read_dicom}

if __name__ == "__main__":
    print(json.dumps(READERS[sys.argv[1]](sys.argv[2])))
