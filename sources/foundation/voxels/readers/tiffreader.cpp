/*
 * Turns one or more TIFF files into a volume of whole planes and maps each depth and frame to a
 * file and a page. Opening reads only the first file, whose planes, layout and description fix the
 * sizes; a later file is checked against it when a plane of it is read. The result is a Series
 * that the reader swaps in whole, and ReadBlock settles the channels before asking it for a plane.
 * A failed open throws, while a failed plane read is logged and gives a default Raster.
 */
#include "foundation/voxels/readers/tiffreader.h"

#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/readersupport.h"
#include "foundation/voxels/readers/tiffstack.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <tiffio.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>

namespace
{
// Not mapped, since a file that shrinks would end the process; strips not chopped, so that a raw plane is one read.
constexpr const char* k_openAtFirstPage = "rmc";
// The h makes libtiff read no directory on opening, so a page must be set before anything is read
// from it, as ReadPageAt does.
constexpr const char* k_openHeaderOnly = "rmch";

constexpr char k_tiledMessage[] =
    "Tile-mode TIFF files are not yet supported. Please try again with a strip-mode TIFF.";
} // namespace

/// The files of a volume and what is known of them. Every read opens its own handle, so reads share only the index.
class TIFFReader::Series
{
public:
    // Stands for a reader with nothing open: depth 0 makes every plane request fail the range
    // check.
    Series() = default;

    Series(const std::vector<std::string>& paths, bool filesAreFrames) : m_paths(paths)
    {
        TIFFFile file(paths.front(), k_openAtFirstPage);
        const std::vector<TIFFPageEntry> pages = IndexTIFFPages(file);
        // Entering the planes makes the first one current, which the tile test and the layout and
        // tag reads below rely on. The offsets are kept as file 0's entry, so FindPlane need not
        // index that file again.
        m_planeCount = (m_planes[0] = EnterTIFFPlanes(file, pages)).size();
        // Returning here leaves the layout and depth at their defaults, which is how a tiled file
        // comes to have size zero.
        if (!QZCHECK(!TIFFIsTiled(file), "Cannot open %s: %s", paths.front().c_str(), k_tiledMessage))
            return;

        layout = ReadTIFFLayout(file);
        stack = DescribeTIFFStack(file, layout, pages);
        // Three one-plane files with filesAreFrames false give depth 3 and one frame. Had the
        // first held a stack of depth 5 with 2 frames, the three would give depth 5 and 6 frames.
        m_filesAreFrames = filesAreFrames || m_planeCount > 1 || paths.size() == 1;
        depth = m_filesAreFrames ? stack.depth : static_cast<int>(paths.size());
        frameCount = m_filesAreFrames ? static_cast<int>(paths.size()) * stack.frames : 1;
    }

    // One factor is 1, since DescribeTIFFStack does not count samples of a page again as pages: an
    // RGB page described as 3 channels gives 3 × 1, not 9.
    int CountChannels() const { return layout.samplesPerPixel * stack.channels; }

    const std::string& GetName() const { return m_paths.front(); }

    /// Files that a series takes in as time points may have been meant otherwise, such as the channels of one.
    std::optional<std::string> DescribeTimePoints() const
    {
        if (!m_filesAreFrames || m_paths.size() < 2)
            return std::nullopt;
        return ZR::Format("%zu files are read as time points, %s the first and %s the last", m_paths.size(),
                          m_paths.front().c_str(), m_paths.back().c_str());
    }

    Raster ReadPlane(int z, int frame, const std::vector<int>& channels)
    {
        if (z < 0 || z >= depth || frame < 0 || frame >= frameCount)
        {
            Print(LogError, "The TIFF volume has no plane %d in frame %d", z, frame);
            return {};
        }

        // With 4 frames to a file, frame 9 lies in file 2 as its frame 1, the remainder taken
        // below.
        const int fileIndex = m_filesAreFrames ? frame / stack.frames : z;
        try
        {
            TIFFFile file(m_paths[fileIndex], m_filesAreFrames ? k_openHeaderOnly : k_openAtFirstPage);
            if (!m_filesAreFrames)
                return ReadOnlyPage(file, channels);
            if (stack.channels == 1)
                return ReadPageAt(file, fileIndex, stack.PageOf(0, z, frame % stack.frames), channels);

            // Each channel is a page of its own.
            file.Check(std::ranges::all_of(channels, [&](int c) { return c >= 0 && c < stack.channels; }),
                       "an included channel is not in the file");
            // Such pages hold one sample each, hence the {0}. They are read in turn, because each
            // read moves the handle's current page, and the order of `channels` becomes that of
            // the result.
            std::vector<Raster> planes;
            for (int channel : channels)
                planes.push_back(ReadPageAt(file, fileIndex, stack.PageOf(channel, z, frame % stack.frames), {0}));
            return planes.size() == 1 ? planes.front() : Raster::Combine(planes);
        }
        catch (const std::exception& error)
        {
            Readers::LogReadFailure(ZR::Format("plane %d from %s", z, m_paths[fileIndex].c_str()), error.what());
            return {};
        }
    }

    // These four are set only during construction, so concurrent reads use them without the lock.
    TIFFLayout layout;
    TIFFStack stack;
    int depth = 0;
    int frameCount = 1;

private:
    Raster ReadPage(TIFFFile& file, const std::vector<int>& channels) const
    {
        // Needs the wanted page to be current. The reader reports one size and type for the whole
        // volume, so a page that differs must fail before its pixels are read.
        file.Check(ReadTIFFLayout(file) == layout, "its size or type differs from the first plane's");
        return ReadTIFFPixels(file, layout, channels);
    }

    /// Each file of a series of planes holds one, as the first does: one of several planes is another data set.
    Raster ReadOnlyPage(TIFFFile& file, const std::vector<int>& channels) const
    {
        // This also makes the file's first plane current, past any preview before it, for ReadPage
        // to read.
        const size_t planeCount = EnterTIFFPlanes(file).size();
        file.Check(planeCount == 1, ZR::Format("it has %zu planes, where the first file has 1", planeCount));
        return ReadPage(file, channels);
    }

    Raster ReadPageAt(TIFFFile& file, int fileIndex, int plane, const std::vector<int>& channels)
    {
        file.Check(TIFFSetSubDirectory(file, FindPlane(file, fileIndex, plane)), "the page is damaged");
        return ReadPage(file, channels);
    }

    uint64_t FindPlane(TIFFFile& file, int fileIndex, int plane)
    {
        // Held during indexing too, so that threads meeting a file for the first time index it
        // once.
        const std::lock_guard lock(m_mutex);
        std::vector<uint64_t>& planes = m_planes[fileIndex];
        // Empty means not yet indexed. If indexing throws, the entry stays empty and the next read
        // tries again.
        if (planes.empty())
            planes = SelectTIFFPlanes(IndexTIFFPages(file));
        // A stack of another depth is another data set: neither cut nor padded.
        file.Check(planes.size() == m_planeCount,
                   ZR::Format("it has %zu planes, where the first file has %zu", planes.size(), m_planeCount));
        // Page numbers come from the first file's stack, so the equal count checked above keeps
        // this index in range.
        return planes[plane];
    }

    std::vector<std::string> m_paths;
    bool m_filesAreFrames = true;
    size_t m_planeCount = 0;
    // Guards m_planes, the only member that changes after construction.
    std::mutex m_mutex;
    std::map<int, std::vector<uint64_t>> m_planes; ///< Where each file's planes lie, found on first use.
};

// Starting with an empty Series means the getters need no null check.
TIFFReader::TIFFReader() : m_series(std::make_shared<Series>()) {}

TIFFReader::~TIFFReader() = default;

void TIFFReader::OpenFile(const std::string& path) { OpenFiles({path}, true); }

void TIFFReader::OpenFiles(const std::vector<std::string>& paths, bool filesAreFrames)
{
    if (paths.empty())
    {
        Print(LogError, "Cannot open a TIFF series without files");
        throw TIFFException("TIFFReader error");
    }

    try
    {
        // Built in full before it replaces the old one, so a throw leaves the open volume and its
        // channel selection untouched.
        m_series = std::make_shared<Series>(paths, filesAreFrames);
        // Indices chosen for the previous files may not exist in these, so a selection has to be
        // made after opening.
        m_includedChannels.clear();
    }
    catch (const std::runtime_error& error)
    {
        Print(LogError, "Cannot open %s: %s", paths.front().c_str(), error.what());
        // An unsupported layout keeps its own message; other runtime errors are replaced by a
        // fixed text, and their details stay in the log.
        if (dynamic_cast<const TIFFException*>(&error))
            throw;
        throw TIFFException("TIFFReader error");
    }
}

Raster TIFFReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (!QZCHECK(IsWholePlane(offset, size), "Reading arbitrary block from tiff not supported"))
        return {};

    std::vector<int> channels = m_includedChannels;
    // Six selected channels are cut to the first four; with none selected, a six-channel file
    // gives 0, 1, 2 and 3.
    channels.resize(GetChannelsCount());
    if (m_includedChannels.empty())
        std::iota(channels.begin(), channels.end(), 0);
    return m_series->ReadPlane(offset.z, frame, channels);
}

glm::ivec3 TIFFReader::GetSize() const { return {m_series->layout.width, m_series->layout.height, m_series->depth}; }

int TIFFReader::GetFrameCount() const { return m_series->frameCount; }

ProjectIO::DataType TIFFReader::GetDataType() const { return m_series->layout.dataType; }

int TIFFReader::CountChannels() const
{
    return m_includedChannels.empty() ? m_series->CountChannels() : static_cast<int>(m_includedChannels.size());
}

ProjectIO::Channels TIFFReader::GetChannelsCount() const
{
    return static_cast<ProjectIO::Channels>(std::min<int>(CountChannels(), ProjectIO::FourChannels));
}

glm::vec3 TIFFReader::GetVoxelDimensions() { return m_series->stack.resolution.voxelSize; }

std::string TIFFReader::GetVoxelUnit() const { return m_series->stack.resolution.unit; }

std::vector<std::string> TIFFReader::GetChannelNames() { return NumberedChannelNames(CountChannels()); }

std::vector<std::string> TIFFReader::GetNotices() const
{
    // Nothing is open or the file is tiled. Without files GetName would take the front of an empty
    // list, so this test must come first.
    if (m_series->depth == 0)
        return {};
    std::vector<std::string> notices = m_series->stack.notices;
    if (const auto timePoints = m_series->DescribeTimePoints())
        notices.push_back(*timePoints);
    const std::string& name = m_series->GetName();
    if (const int channels = m_series->CountChannels();
        m_includedChannels.empty() && channels > ProjectIO::FourChannels)
        notices.push_back(DescribeDroppedChannels(name, channels, ProjectIO::FourChannels));
    if (const TIFFLayout& layout = m_series->layout; layout.isSigned)
    {
        // For 16 bits the shift is 32768: a stored 0 stands for -32768 and a stored 32768 for 0.
        const uint64_t shift = uint64_t{1} << (layout.bitsPerSample - 1);
        notices.push_back(ZR::Format("%s holds signed %d-bit voxels, which a project stores as unsigned ones, shifted "
                                     "by %llu: a stored value v stands for v - %llu",
                                     name.c_str(), layout.bitsPerSample, static_cast<unsigned long long>(shift),
                                     static_cast<unsigned long long>(shift)));
    }
    return notices;
}

// An empty list selects all the file's channels again. Indices are not checked here; where
// channels are pages, a wrong one makes ReadPlane fail.
void TIFFReader::SetIncludedChannels(const std::vector<int>& channels) { m_includedChannels = channels; }
