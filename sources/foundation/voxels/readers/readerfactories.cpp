/*
 * Turns paths, or the result of a directory inspection, into data providers backed by the reader
 * for each format. Most factories go through two templates, one for readers that take a list of
 * files and one for those that take a single path. OpenDataSet looks the inspected file type up in
 * a table whose rows call the same factories or templates, and passes the notices on to the
 * provider. The probes that the inspection uses to recognise DICOM and ND2 files are supplied from
 * here too.
 */
#include "foundation/voxels/readers/readerfactories.h"

#include "foundation/voxels/readers/bossdb/bossdbreader.h"
#include "foundation/voxels/readers/czi/czireader.h"
#include "foundation/voxels/readers/dicom/dicomreader.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/hdf5/hdf5reader.h"
#include "foundation/voxels/readers/jpegreader.h"
#include "foundation/voxels/readers/lif/lifreader.h"
#include "foundation/voxels/readers/nd2/nd2reader.h"
#include "foundation/voxels/readers/olympus/olympusreader.h"
#include "foundation/voxels/readers/pngreader.h"
#include "foundation/voxels/readers/seriesmembers.h"
#include "foundation/voxels/readers/slidebook/iiireader.h"
#include "foundation/voxels/readers/tiffreader.h"
#include "zrframework/zrlog.h"

#include <glm/vector_relational.hpp>

namespace
{
/// What an inspection found: the reference file and the files of its series.
struct DataSet
{
    // Formats that live in one file use this path, and series formats use the list instead, so a
    // row of the table reads one of the two.
    fs::path reference;
    std::vector<std::string> files;
};

/// The files of a series as a message names them.
std::string NameFiles(const std::vector<std::string>& paths)
{
    // An empty list gives an empty name and a single path stands as it is. Three paths starting
    // with a.png give "a.png and 2 more files".
    if (paths.size() <= 1)
        return paths.empty() ? std::string() : paths.front();
    return paths.front() + " and " + std::to_string(paths.size() - 1) + " more files";
}

// Needs a reader whose OpenFiles takes just the paths. TIFF has its own factory because its call
// takes a second argument and may throw an exception that is handled there.
template <class Reader>
DataProvider OpenSeries(const std::vector<std::string>& paths)
{
    auto reader = std::make_shared<Reader>();
    reader->OpenFiles(paths);
    return DataProvider(reader, NameFiles(paths));
}

template <class Reader>
DataProvider OpenSingleFile(const std::string& path)
{
    auto reader = std::make_shared<Reader>();
    reader->OpenFile(path);
    return DataProvider(reader, path);
}

// Adapts a single-file reader to the signature that the format table expects, dropping the list of
// files.
template <class Reader>
DataProvider OpenReferenceFile(const DataSet& found)
{
    return OpenSingleFile<Reader>(found.reference.string());
}

// An empty result tells the inspection that the file is not a DICOM image. A damaged file, or one
// that is not decoded, still yields an identity with the matching flag set, so it is not dropped
// here.
std::optional<DirectoryDescription::DicomIdentity> ReadDicomIdentity(const fs::path& path)
{
    DICOMFileInfo info(path.string());
    const DICOMReader::Header header = DICOMReader().ReadHeader(path.string(), info);
    if (header.kind == DICOMReader::HeaderKind::NotAnImage)
    {
        Print(LogWarning, "Passing over %s as a DICOM image: %s", path.c_str(), header.reason.c_str());
        return {};
    }
    const bool isDamaged = header.kind == DICOMReader::HeaderKind::Damaged;
    if (isDamaged)
        Print(LogWarning, "The DICOM file %s is damaged: %s", path.c_str(), header.reason.c_str());
    // An absent image index stays empty instead of becoming a number, which keeps it distinct from
    // a real index of 0.
    const auto index = info.m_hasImageIndex ? std::optional<int32_t>(info.m_iImageIndex) : std::nullopt;
    // The values are matched by position, so their order must follow the declaration of
    // DicomIdentity. Swapping two of the same type, such as the study and series UIDs, would still
    // compile.
    return DirectoryDescription::DicomIdentity{info.m_strStudyID,
                                               info.m_iSeries,
                                               info.m_strSeriesDesc,
                                               index,
                                               header.uids.study,
                                               header.uids.series,
                                               isDamaged,
                                               info.m_strModality,
                                               header.kind == DICOMReader::HeaderKind::NotDecoded};
}

bool IsNd2(const fs::path& path)
{
    // The test is a real attempt to open the file with a throwaway reader, so it costs as much as
    // opening does, and the file is opened again when its data is wanted.
    Nd2Reader reader;
    reader.OpenFile(path.string());
    return reader.LastOpenFileSucceeded();
}

struct Format
{
    DirectoryDescription::FileType type;
    // A plain function pointer, so a row can hold either a template instance or a lambda without
    // captures, and the table can be constexpr.
    DataProvider (*open)(const DataSet& found);
};

/// Every format that can be opened from a path. A series opens its files, any other its reference file.
constexpr Format k_formats[] = {
    {DirectoryDescription::TIFF, [](const DataSet& found) { return OpenTIFFs(found.files, false); }},
    {DirectoryDescription::Imaris, OpenReferenceFile<HDF5Reader>},
    {DirectoryDescription::PNG, [](const DataSet& found) { return OpenPNGs(found.files); }},
    {DirectoryDescription::JPEG, [](const DataSet& found) { return OpenJPEGs(found.files); }},
    {DirectoryDescription::DICOM, [](const DataSet& found) { return OpenDICOMs(found.files); }},
    {DirectoryDescription::LIF, OpenReferenceFile<LIFReader>},
    {DirectoryDescription::CZI, OpenReferenceFile<CZIReader>},
    {DirectoryDescription::ND2, OpenReferenceFile<Nd2Reader>},
    {DirectoryDescription::VSI, OpenReferenceFile<OlympusReader>},
    {DirectoryDescription::OIR, OpenReferenceFile<OlympusReader>},
    {DirectoryDescription::SLD, OpenReferenceFile<IIIReader>},
};
} // namespace

// Defined here, where the readers are known, so that the inspection itself depends on none of them.
DirectoryDescription::DirectoryDescription() : DirectoryDescription(Probes{ReadDicomIdentity, IsNd2}) {}

// Passes true for filesAreFrames, whereas the table passes false. A lone TIFF opened here and the
// same file opened through OpenDataSet therefore reach the reader with different settings.
DataProvider OpenTIFF(std::string path) { return OpenTIFFs({std::move(path)}, true); }

DataProvider OpenTIFFs(std::vector<std::string> paths, bool filesAreFrames)
{
    auto reader = std::make_shared<TIFFReader>();
    // Only the reader's own exception is absorbed, and the provider is then built around the
    // reader as it stands. Exceptions of other types still reach the caller.
    try
    {
        reader->OpenFiles(paths, filesAreFrames);
    }
    catch (const TIFFReader::TIFFException&)
    {
        // The reader has logged the reason and has size zero.
    }
    return DataProvider(reader, NameFiles(paths));
}

DataProvider OpenHDF5(std::string path) { return OpenSingleFile<HDF5Reader>(path); }

DataProvider OpenPNGs(std::vector<std::string> paths) { return OpenSeries<PNGReader>(paths); }

DataProvider OpenJPEGs(std::vector<std::string> paths) { return OpenSeries<JPEGReader>(paths); }

DataProvider OpenDICOMs(std::vector<std::string> paths) { return OpenSeries<DICOMReader>(paths); }

DataProvider OpenLIF(std::string path) { return OpenSingleFile<LIFReader>(path); }

DataProvider OpenCZI(std::string path) { return OpenSingleFile<CZIReader>(path); }

DataProvider OpenNd2(std::string path) { return OpenSingleFile<Nd2Reader>(path); }

DataProvider OpenOlympus(std::string path) { return OpenSingleFile<OlympusReader>(path); }

DataProvider Open3i(std::string path) { return OpenSingleFile<IIIReader>(path); }

DataProvider GetBossDBDataProvider(std::string collection, std::string experiment, std::string channel,
                                   glm::ivec3 offset, glm::ivec3 size)
{
    auto reader = std::make_shared<BossDBReader>();
    reader->OpenExperiment(collection, experiment, channel, offset, size);
    // The box has to fit on all three axes. With a total of 1000 and an offset of 900, a size of
    // 100 passes and 101 does not. The total is known only once the experiment has been opened, so
    // this check cannot come earlier.
    if (glm::all(glm::lessThanEqual(size, reader->GetTotalSize() - offset)))
        return DataProvider(reader);

    Print(LogError, "Cannot read %s/%s: the box reaches beyond it", collection.c_str(), experiment.c_str());
    return {};
}

DataProvider OpenDataSet(DirectoryDescription& description, SeriesScope scope)
{
    const fs::path& reference = description.GetReferenceFile();
    const DirectoryDescription::FileType type = description.GetFileType();
    // Starts from the files and notices of the inspection. With the ByName scope they go to the
    // reader unchanged.
    SeriesMembers members{description.GetFileList(), description.GetNotices()};
    if (scope == SeriesScope::LikeReference)
    {
        SeriesMembers like = KeepFilesLike(reference.string(), members.files, type);
        // The filtered list replaces the files, but the new notices are appended, so what the
        // inspection reported is kept. For formats that open only the reference file, the filter
        // can affect the notices but not what is read.
        members.files = std::move(like.files);
        members.notices.insert(members.notices.end(), like.notices.begin(), like.notices.end());
    }

    // The first row with the type wins, so a type should have one row. A new format becomes
    // available to OpenDataSet by adding a row; a type without one falls through to the error
    // below.
    for (const Format& format : k_formats)
        if (format.type == type)
            return format.open({reference, members.files}).WithNotices(members.notices);

    Print(LogError, "Cannot open %s: it is not in a format that can be read", reference.string().c_str());
    return {};
}
