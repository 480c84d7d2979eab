/*
 * Narrows a list of files to those whose headers match a reference file. KeepFilesLike picks a
 * shape reader by file type, inspects the reference first, and then compares the Shape of the
 * other files with it. Inspect turns what goes wrong with one file into a reason, so a damaged
 * file is left out and does not stop the rest. The reasons and the differences found by
 * DescribeDifference end up in a single notice.
 */
#include "foundation/voxels/readers/seriesmembers.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/seriesnotices.h"
#include "foundation/voxels/readers/tiffpage.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <tiffio.h>

#include <algorithm>
#include <optional>

namespace
{
/// What the files of one series share.
struct Shape
{
    TIFFLayout layout;
    int planeCount = 1;
    bool isTiled = false;

    // Equality covers all the members, so a field added to Shape also decides which files match,
    // and DescribeDifference then needs a branch for it.
    bool operator==(const Shape&) const = default;
};

Shape ReadTIFFShape(const std::string& path)
{
    // In libtiff's mode letters, r reads, m turns memory mapping off and c turns strip chopping
    // off.
    TIFFFile file(path, "rmc");
    // This has to come before the layout is read: it also makes the first plane the current
    // directory, from which ReadTIFFLayout and TIFFIsTiled take their answers.
    const auto planeCount = static_cast<int>(EnterTIFFPlanes(file).size());
    return {ReadTIFFLayout(file), planeCount, TIFFIsTiled(file) != 0};
}

// Taking the header parser as a template argument makes each instance a plain function that fits
// ShapeReader. The plane count and tiling keep their defaults of 1 and false.
template <ImageHeader (*readHeader)(std::span<const uint8_t>)>
Shape ReadImageShape(const std::string& path)
{
    const std::optional<std::string> file = ZR::ReadWholeFile(path);
    if (!file)
        throw std::runtime_error("the file cannot be read");
    const ImageHeader header = readHeader({reinterpret_cast<const uint8_t*>(file->data()), file->size()});
    Shape shape;
    shape.layout.width = header.size.x;
    shape.layout.height = header.size.y;
    ProjectIO::Channels channels;
    ProjectIO::RasterTypeToDataTypeAndChannel(header.type, shape.layout.dataType, channels);
    shape.layout.samplesPerPixel = channels;
    // Voxel types other than UINT16 count as 8 bits here.
    shape.layout.bitsPerSample = shape.layout.dataType == ProjectIO::UINT16 ? 16 : 8;
    return shape;
}

using ShapeReader = Shape (*)(const std::string& path);

// Null means that files of this type are not compared, and KeepFilesLike then returns its list
// untouched.
ShapeReader FindShapeReader(DirectoryDescription::FileType type)
{
    switch (type)
    {
    case DirectoryDescription::TIFF:
        return ReadTIFFShape;
    case DirectoryDescription::PNG:
        return ReadImageShape<ReadPNGHeader>;
    case DirectoryDescription::JPEG:
        return ReadImageShape<ReadJPEGHeader>;
    default:
        return nullptr;
    }
}

/// As "1 plane" or "3 planes".
std::string Count(int count, const char* noun) { return ZR::Format("%d %s%s", count, noun, count == 1 ? "" : "s"); }

std::string DescribeVoxels(const TIFFLayout& layout)
{
    if (layout.dataType == ProjectIO::HALF_FLOAT || layout.dataType == ProjectIO::FLOAT)
        return ZR::Format("%d-bit floating-point", layout.bitsPerSample);
    return ZR::Format("%s%d-bit", layout.isSigned ? "signed " : "", layout.bitsPerSample);
}

/// How a file's shape differs from the reference's, as a reason of LeftOutFile: the first of its differences.
std::string DescribeDifference(const Shape& shape, const Shape& wanted, const std::string& reference)
{
    const TIFFLayout& is = shape.layout;
    const TIFFLayout& was = wanted.layout;
    const char* name = reference.c_str();
    // The tests run from the plane size down to the plane count, and the first that differs gives
    // the reason. A file with both another size and another channel count is described by its size
    // alone.
    if (is.width != was.width || is.height != was.height)
        return ZR::Format("whose planes are %d x %d, where those of %s are %d x %d", is.width, is.height, name,
                          was.width, was.height);
    if (is.dataType != was.dataType || is.bitsPerSample != was.bitsPerSample || is.isSigned != was.isSigned)
        return ZR::Format("which holds %s voxels, where %s holds %s ones", DescribeVoxels(is).c_str(), name,
                          DescribeVoxels(was).c_str());
    if (is.samplesPerPixel != was.samplesPerPixel)
        return ZR::Format("which has %s, where %s has %d", Count(is.samplesPerPixel, "channel").c_str(), name,
                          was.samplesPerPixel);
    if (shape.planeCount != wanted.planeCount)
        return ZR::Format("which has %s, where %s has %d", Count(shape.planeCount, "plane").c_str(), name,
                          wanted.planeCount);
    // Reached when the tests above find no difference, which leaves the tiling. The two shapes
    // must therefore differ, or the text would be untrue.
    return ZR::Format(shape.isTiled ? "which is tiled, where %s is not" : "which is not tiled, where %s is", name);
}

/// A file's shape, or why it has none that can be read.
struct Inspection
{
    std::optional<Shape> shape;
    std::string reason;
};

/// Opens only a regular file: a pipe or a device could block for ever.
Inspection Inspect(ShapeReader read, const std::string& path)
{
    if (std::optional<std::string> reason = FindWhyNoFile(path))
        return {std::nullopt, std::move(*reason)};
    // If the size cannot be found out, the file still goes to the reader, whose exception then
    // supplies the reason.
    if (boost::system::error_code error; fs::file_size(path, error) == 0 && !error)
        return {std::nullopt, "which is empty"};
    try
    {
        return {read(path), {}};
    }
    catch (const std::exception& error)
    {
        return {std::nullopt, std::string("which cannot be read: ") + error.what()};
    }
}
} // namespace

SeriesMembers KeepFilesLike(const std::string& reference, const std::vector<std::string>& files,
                            DirectoryDescription::FileType type)
{
    const ShapeReader read = FindShapeReader(type);
    if (!read)
        return {files, {}};
    const std::optional<Shape> wanted = Inspect(read, reference).shape;
    // Only bare names are compared, so the reference may be spelled with another path than its
    // entry in the list. This relies on the files sharing one folder.
    const auto isReference = [&](const std::string& file) {
        return fs::path(file).filename() == fs::path(reference).filename();
    };
    // Without a readable reference there is nothing to compare with, so the other files are not
    // even opened.
    if (!wanted || std::ranges::none_of(files, isReference))
        return {{reference}, {}};

    const std::string referenceName = fs::path(reference).filename().string();
    SeriesMembers members;
    std::vector<LeftOutFile> leftOut;
    for (const std::string& file : files)
    {
        // The reference has been inspected already and is kept without opening it again.
        if (isReference(file))
        {
            members.files.push_back(file);
            continue;
        }
        const Inspection found = Inspect(read, file);
        // `wanted` holds a shape by now, so a file without one can never compare equal and goes to
        // the left-out list with its reason.
        if (found.shape == wanted)
            members.files.push_back(file);
        else
            leftOut.push_back({fs::path(file).filename().string(),
                               found.shape ? DescribeDifference(*found.shape, *wanted, referenceName) : found.reason});
    }
    if (std::string notice = DescribeLeftOutFiles(reference, leftOut); !notice.empty())
        members.notices.push_back(std::move(notice));
    return members;
}
