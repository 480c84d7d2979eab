#include "foundation/voxels/readers/readerfactories.h"

#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/hdf5/hdf5reader.h"
#include "foundation/voxels/readers/jpegreader.h"
#include "foundation/voxels/readers/pngreader.h"
#include "foundation/voxels/readers/tiffreader.h"
#include "zrframework/zrlog.h"

namespace
{
template <class Reader>
DataProvider OpenSeries(const std::vector<std::string>& paths)
{
    auto reader = std::make_shared<Reader>();
    reader->OpenFiles(paths);
    return DataProvider(reader);
}

struct Format
{
    DirectoryDescription::FileType type;
    DataProvider (*open)(DirectoryDescription& found);
};

/// Every format that can be opened from a path. A series opens its file list, any other its reference file.
constexpr Format k_formats[] = {
    {DirectoryDescription::TIFF, [](DirectoryDescription& found) { return OpenTIFFs(found.GetFileList(), false); }},
    {DirectoryDescription::Imaris,
     [](DirectoryDescription& found) { return OpenHDF5(found.GetReferenceFile().string()); }},
    {DirectoryDescription::PNG, [](DirectoryDescription& found) { return OpenPNGs(found.GetFileList()); }},
    {DirectoryDescription::JPEG, [](DirectoryDescription& found) { return OpenJPEGs(found.GetFileList()); }},
};
} // namespace

// Defined here, where the readers are known, so that the inspection itself depends on none of them.
DirectoryDescription::DirectoryDescription() : DirectoryDescription(Probes{}) {}

DataProvider OpenTIFF(std::string path)
{
    return OpenTIFFs({std::move(path)}, true);
}

DataProvider OpenTIFFs(std::vector<std::string> paths, bool filesAreFrames)
{
    auto reader = std::make_shared<TIFFReader>();
    try
    {
        reader->OpenFiles(paths, filesAreFrames);
    }
    catch (const TIFFReader::TIFFException&)
    {
        // The reader has logged the reason and has size zero.
    }
    return DataProvider(reader);
}

DataProvider OpenHDF5(std::string path)
{
    auto reader = std::make_shared<HDF5Reader>();
    reader->OpenFile(std::move(path));
    return DataProvider(reader);
}

DataProvider OpenPNGs(std::vector<std::string> paths)
{
    return OpenSeries<PNGReader>(paths);
}

DataProvider OpenJPEGs(std::vector<std::string> paths)
{
    return OpenSeries<JPEGReader>(paths);
}

DataProvider OpenDataSet(DirectoryDescription& description)
{
    for (const Format& format : k_formats)
        if (format.type == description.GetFileType())
            return format.open(description);

    Print(LogError, "Cannot open %s: it is not in a format that can be read",
          description.GetReferenceFile().string().c_str());
    return {};
}
