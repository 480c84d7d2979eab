#include "foundation/voxels/readers/seriesmembers.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/tiffpage.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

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

    bool operator==(const Shape&) const = default;
};

Shape ReadTIFFShape(const std::string& path)
{
    TIFFFile file(path, "rmc");
    const auto planeCount = static_cast<int>(EnterTIFFPlanes(file).size());
    return {ReadTIFFLayout(file), planeCount, TIFFIsTiled(file) != 0};
}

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
    return shape;
}

using ShapeReader = Shape (*)(const std::string& path);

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

/// Nothing if the file is damaged.
std::optional<Shape> TryToReadShape(ShapeReader read, const std::string& path)
{
    try
    {
        return read(path);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

/// Only such files are opened: a pipe or a device could block for ever.
bool IsRegularFile(const std::string& path)
{
    boost::system::error_code ignored;
    return fs::is_regular_file(path, ignored);
}
} // namespace

std::vector<std::string> KeepFilesLike(const std::string& reference, const std::vector<std::string>& files,
                                       DirectoryDescription::FileType type)
{
    const ShapeReader read = FindShapeReader(type);
    if (!read)
        return files;
    const std::optional<Shape> wanted = IsRegularFile(reference) ? TryToReadShape(read, reference) : std::nullopt;
    if (!wanted)
        return {reference};

    const auto isReference = [&](const std::string& file) {
        return fs::path(file).filename() == fs::path(reference).filename();
    };
    std::vector<std::string> kept;
    for (const std::string& file : files)
        if (isReference(file) || (IsRegularFile(file) && TryToReadShape(read, file).value_or(*wanted) == *wanted))
            kept.push_back(file);
    if (std::ranges::none_of(kept, isReference))
        return {reference};
    return kept;
}
