"""Writes DICOM files through pydicom, and LIF and CZI files by hand. Volumes are indexed [frame, z, y, x, channel]."""
import io
import struct
from pathlib import Path

import h5py
import numpy as np
import pydicom
from PIL import Image
from pydicom import Dataset, dcmwrite, encaps, uid
from pydicom.dataset import FileMetaDataset

from probe import noise

IMPLICIT, BIG_ENDIAN = uid.ImplicitVRLittleEndian, uid.ExplicitVRBigEndian
JPEG, JPEG_2000 = uid.JPEGBaseline8Bit, uid.JPEG2000Lossless
DICOM_CORPUS = Path(pydicom.__file__).parent / "data" / "test_files"


def compress(plane, syntax):
    stream = io.BytesIO()
    stream.name = "a.jpg" if syntax == JPEG else "a.j2k"
    Image.fromarray(plane.squeeze()).save(stream)
    return stream.getvalue()


def expected_pixels(path):
    """What a DICOM file should read as, with the tolerance of its compression; None where pydicom has no decoder."""
    try:
        data = pydicom.dcmread(path, force=True)
        pixels = data.pixel_array.astype(int)
    except (AttributeError, NotImplementedError, OSError, RuntimeError, TypeError, ValueError):
        return None, 0
    is_lossy_jpeg = data.file_meta.TransferSyntaxUID in (pydicom.uid.JPEGBaseline8Bit, pydicom.uid.JPEGExtended12Bit)
    if is_lossy_jpeg and data.PhotometricInterpretation.startswith("YBR"):
        pixels = pydicom.pixel_data_handlers.convert_color_space(pixels.astype(np.uint8), "YBR_FULL", "RGB").astype(int)
    pixels -= min(pixels.min(), 0)
    return pixels * 65535 // 4095 if data.BitsStored == 12 else pixels, 3 if is_lossy_jpeg else 0


def write_dicom(path, planes, syntax=uid.ExplicitVRLittleEndian, stored=None, **elements):
    """Pixels of 0.25 by 0.5, 3 thick. Returns the planes as they should decode."""
    data = Dataset()
    data.file_meta = FileMetaDataset()
    data.file_meta.TransferSyntaxUID = syntax
    data.is_implicit_VR, data.is_little_endian = syntax.is_implicit_VR, syntax.is_little_endian
    data.SOPClassUID, data.SOPInstanceUID = uid.SecondaryCaptureImageStorage, "1.2.3"
    data.NumberOfFrames, data.Rows, data.Columns, data.SamplesPerPixel = planes.shape
    data.PhotometricInterpretation = "RGB" if data.SamplesPerPixel == 3 else "MONOCHROME2"
    data.PlanarConfiguration = 0
    data.BitsAllocated = planes.itemsize * 8
    data.BitsStored = stored or data.BitsAllocated
    data.HighBit = data.BitsStored - 1
    data.PixelRepresentation = int(planes.dtype.kind == "i")
    data.PixelSpacing, data.SliceThickness = [0.5, 0.25], 3
    data.update({name: value for name, value in elements.items() if value is not None})

    # What a parser must get past: an icon with a size and pixels of its own, and a long element of unknown type.
    icon = Dataset()
    icon.Rows = icon.Columns = 2
    icon.add_new("PixelData", "OB", b"icon")
    icon.is_undefined_length_sequence_item = True
    data.IconImageSequence = [icon]
    data["IconImageSequence"].is_undefined_length = True
    if "SeriesNumber" in elements:
        data.add_new(0x00291010, "UN", b"\xe0\x7f\x10\x00" * 20000)

    if syntax.is_compressed:
        frames = [compress(plane, syntax) for plane in planes]
        data.add_new("PixelData", "OB", encaps.encapsulate(frames, fragments_per_frame=2))
        planes = np.stack([np.atleast_3d(Image.open(io.BytesIO(frame))) for frame in frames]).astype(planes.dtype)
    else:
        order = "<" if syntax.is_little_endian else ">"
        data.add_new("PixelData", "OW" if planes.itemsize == 2 else "OB",
                     planes.astype(planes.dtype.newbyteorder(order)).tobytes())
    dcmwrite(path, data, write_like_original=False)
    return planes


def imaris_bytes(volume):
    """An Imaris file of the volume (frames, depth, height, width, channels) at one resolution level."""
    def describe(group, **values):
        for name, value in values.items():
            group.attrs[name] = np.array(list(str(value)), "S1")

    frames, depth, height, width, channels = volume.shape
    stream = io.BytesIO()
    with h5py.File(stream, "w") as file:
        for frame, channel in np.ndindex(frames, channels):
            group = file.create_group(f"DataSet/ResolutionLevel 0/TimePoint {frame}/Channel {channel}")
            group.create_dataset("Data", data=volume[frame, ..., channel])
        describe(file.create_group("DataSetInfo/TimeInfo"), FileTimePoints=frames)
        describe(file.create_group("DataSetInfo/Image"), X=width, Y=height, Z=depth, Unit="um", ExtMin0=0, ExtMin1=0,
                 ExtMin2=0, ExtMax0=width, ExtMax1=height, ExtMax2=depth)
    return stream.getvalue()


def lif_bytes(volume, order="tzcyx", version=2, block_per_frame=False):
    """Voxels of 1 by 2 by 5 micrometres. `order` lists the axes as they are stored, slowest first."""
    stored = np.ascontiguousarray(np.einsum(f"tzyxc->{order}", volume))
    count, stride = dict(zip(order, stored.shape)), dict(zip(order, stored.strides))
    channels = "".join(f'<ChannelDescription DataType="{int(volume.dtype.kind == "f")}" Resolution='
                       f'"{volume.itemsize * 8}" BytesInc="{c * stride["c"]}"/>' for c in range(count["c"]))
    axes = "".join(f'<DimensionDescription DimID="{number}" NumberOfElements="{count[axis]}" Length='
                   f'"{count[axis] * step:e}" BytesInc="{stride[axis]}"/>'
                   for number, axis, step in zip(range(1, 4 if block_per_frame else 5), "xyzt", (1e-6, 2e-6, 5e-6, 1)))
    xml = (f'<LMSDataContainerHeader Version="{version}"><Element><Channels>{channels}</Channels><Dimensions>{axes}'
           f'</Dimensions><TimeStampList>{"<TimeStamp/>" * count["t"]}</TimeStampList></Element>'
           '</LMSDataContainerHeader>')

    def record(fields, text):
        body = fields + struct.pack("<BI", 0x2A, len(text)) + text.encode("utf-16-le")
        return struct.pack("<II", 0x70, len(body)) + body

    blocks = [b"", *(frame.tobytes() for frame in (stored if block_per_frame else [stored]))]
    return record(b"", xml) + b"".join(
        record(struct.pack("<BI" if version == 1 else "<BQ", 0x2A, len(block)), f"MemBlock_{number}") + block
        for number, block in enumerate(blocks))


def czi_file(xml, sub_blocks):
    """A CZI file of these sub-blocks, each a list of dimensions (letter, start, size, stored size), a pixel type, a
    compression and the pixel bytes. The directory lists them in the opposite order to the file."""
    def segment(name, data):
        return struct.pack("<16sqq", name.encode(), len(data), len(data)) + data

    header_size = 32 + 80
    body = bytearray(segment("ZISRAWMETADATA", struct.pack("<I252x", len(xml)) + xml.encode()))
    entries = []
    for dimensions, pixel_type, compression, data in sub_blocks:
        entry = struct.pack("<2siqii6xI", b"DV", pixel_type, header_size + len(body), 0, compression, len(dimensions))
        entry += b"".join(struct.pack("<4sii4xi", *dimension) for dimension in dimensions)
        body += segment("ZISRAWSUBBLOCK", struct.pack("<iiq240s", 6, 0, len(data), entry) + b"<meta>" + data)
        entries.append(entry)
    header = segment("ZISRAWFILE", struct.pack("<52xqq12x", header_size + len(body), header_size))
    return header + body + segment("ZISRAWDIRECTORY", struct.pack("<I124x", len(entries)) + b"".join(entries[::-1]))


def czi_metadata(width, height, depth, channels, frames, extra=""):
    distances = "".join(f'<Distance Id="{axis}"><Value>{size}</Value></Distance>'
                        for axis, size in zip("XYZ", ("2.5E-07", "5E-07", "2E-06")))
    return (f"<ImageDocument><PixelType>Gray8</PixelType><SizeX>{width}</SizeX><SizeY>{height}</SizeY><SizeZ>{depth}"
            f"</SizeZ><SizeC>{channels}</SizeC><SizeT>{frames}</SizeT>{distances}{extra}</ImageDocument>")


CZI_PIXEL_TYPES = {"uint8": 0, "uint16": 1, "float32": 2, "uint32": 12}


def czi_bytes(volume, is_colour=False, tile=1 << 20, origin=0, compression=0, stored_width=None, missing_bytes=0):
    """Voxels of 0.25 by 0.5 by 2 micrometres. As in real files, the first pixel type in the metadata misleads. A
    colour volume holds the red, green and blue of each channel in turn."""
    frames, depth, height, width, channels = volume.shape
    pixel_type = 3 if is_colour else CZI_PIXEL_TYPES[volume.dtype.name]
    channels = channels // 3 if is_colour else channels
    sub_blocks = []
    for z, c, t, row, column in np.ndindex(depth, channels, frames, -(-height // tile), -(-width // tile)):
        y, x = row * tile, column * tile
        pixels = volume[t, z, y:y + tile, x:x + tile, slice(3 * c + 2, 3 * c - 1 if c else None, -1) if is_colour else c]
        h, w = pixels.shape[:2]
        dimensions = [(b"X", origin + x, w, stored_width or w), (b"Y", origin + y, h, h), (b"C", c, 1, 1),
                      (b"T", t, 1, 1), *[(b"Z", z, 1, 1)] * (depth > 1)]
        sub_blocks.append((dimensions, pixel_type, compression, pixels.tobytes()[missing_bytes:]))
    return czi_file(czi_metadata(width, height, depth, channels, frames), sub_blocks)


def czi_mosaic(path, frames, depth, channels, dtype, tile=(6, 7), overlap=2, origin=(-900, -40)):
    """A tiled acquisition of 2 x 2 tiles of `tile` (height, width) voxels that overlap by `overlap`, starting at
    `origin` (x, y), as CZI. Its metadata gives the size of one tile. Returns the volume that the tiles make,
    assembled as the file stores it, first row first: where tiles overlap, the one listed later in the directory."""
    (height, width), (x0, y0) = tile, origin
    step = np.subtract(tile, overlap)
    mosaic = np.zeros((frames, depth, height + step[0], width + step[1], channels), dtype)
    sub_blocks = []
    for seed, (t, z, c, row, column) in enumerate(np.ndindex(frames, depth, channels, 2, 2)):
        pixels = noise((height, width), dtype, seed)
        y, x = row * step[0], column * step[1]
        dimensions = [(b"X", x0 + x, width, width), (b"Y", y0 + y, height, height), (b"Z", z, 1, 1),
                      (b"C", c, 1, 1), (b"T", t, 1, 1)]
        sub_blocks.append((dimensions, CZI_PIXEL_TYPES[np.dtype(dtype).name], 0, pixels.tobytes()))
    # The directory lists the sub-blocks backwards, so the last written is painted first.
    for (dimensions, _, _, data) in sub_blocks[::-1]:
        (_, x, w, _), (_, y, h, _), (_, z, _, _), (_, c, _, _), (_, t, _, _) = dimensions
        mosaic[t, z, y - y0:y - y0 + h, x - x0:x - x0 + w, c] = np.frombuffer(data, dtype).reshape(h, w)
    xml = czi_metadata(width, height, depth, channels, frames, "<TileAcquisitionMode>Mosaic</TileAcquisitionMode>")
    path.write_bytes(czi_file(xml, sub_blocks))
    return mosaic

