/*
 * Builds a project while the recording still runs, from TIFF files that appear in a watched folder
 * or from frames that the host pushes. Each call of Update first takes in finished conversions and
 * then, if none is pending, looks for the next time point. Conversions run on a single worker, and
 * each leaves a continuation for the frame thread, which lowers the pending count and deals with
 * errors and the octree's cache. A pushed frame needs a project whose geometry is defined, whereas
 * the first time point from files defines it.
 */
#include "foundation/voxels/live/liveprojectbuilder.h"

#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/imageprocessing/filters/readerfilters.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace
{
using Clock = std::chrono::steady_clock;

/// An instrument may pause while it writes a file; one that has not changed for this long is taken to be complete.
constexpr Clock::duration k_settleTime = std::chrono::milliseconds(500);
// Limits both the files of one time point and, in JoinChannels, the sum of their channels.
constexpr int k_maxFilesPerImage = 4;

bool IsTiff(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".tif" || extension == ".tiff";
}

/// The TIFF files of the folder, by name, which is the order in which an instrument numbers them.
std::vector<fs::path> ListTiffs(const fs::path& folder)
{
    std::vector<fs::path> files;
    boost::system::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        if (IsTiff(entry->path()) && fs::is_regular_file(entry->status()))
            files.push_back(entry->path());
    }
    std::ranges::sort(files);
    return files;
}

/// The first file's channels first. Empty, with the reason, if the files do not fit together.
DataProvider JoinChannels(const std::vector<DataProvider>& files, std::string& error)
{
    int channelCount = 0;
    for (const DataProvider& file : files)
    {
        channelCount += int(file.GetChannelsCount());
        // Comes before the comparison below, which would accept files that all have size zero.
        if (glm::any(glm::lessThanEqual(file.GetSize(), glm::ivec3(0))))
            return error = "a file of the time point can not be read", DataProvider();
        if (file.GetSize() != files[0].GetSize() || file.GetDataType() != files[0].GetDataType())
            return error = "the files of the time point differ in size or type", DataProvider();
    }
    // Counts channels, not files: two files of two channels fit, while two files of three make 6
    // and are refused.
    if (channelCount > k_maxFilesPerImage)
        return error = "the files of the time point hold more than four channels", DataProvider();
    switch (files.size())
    {
    case 1:
        return files[0];
    case 2:
        return Combine2(files[0], files[1]);
    case 3:
        return Combine3(files[0], files[1], files[2]);
    default:
        return Combine4(files[0], files[1], files[2], files[3]);
    }
}

/// What a file looked like at a poll: a file that is still being written changes size or time.
struct FileStamp
{
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;

    bool operator==(const FileStamp&) const = default;
};

// Null if the size or time cannot be read, for instance because the file is gone; HasSettled then
// takes the file as not settled.
std::optional<FileStamp> Stamp(const fs::path& path)
{
    std::error_code error;
    const std::filesystem::path file(path.string());
    FileStamp stamp{std::filesystem::file_size(file, error), {}};
    if (!error)
        stamp.modified = std::filesystem::last_write_time(file, error);
    return error ? std::nullopt : std::optional(stamp);
}

/// Checks a frame that the host pushes, and says what is wrong with it.
std::string CheckFrame(const LiveProjectBuilder::DataFrame& frame, int projectChannels)
{
    if (!frame.data || glm::any(glm::lessThanEqual(frame.dataSize, glm::ivec3(0))))
        return "it has no voxels";
    if (frame.timepointIndex < 0)
        return "its time point is negative";
    if (frame.channels.empty() || frame.channels.size() > size_t(projectChannels))
        return "it names no channels, or more than the project has";
    std::set<int> seen;
    for (const int channel : frame.channels)
    {
        // The insertion fails for a number already seen, so channels {1, 1} are refused. The range
        // check keeps the offsets in SpreadChannels inside the voxel.
        if (channel < 0 || channel >= projectChannels || !seen.insert(channel).second)
            return "it names a channel twice, or one that the project does not have";
    }
    return {};
}

/// The frame's packed voxels, each component in the channel that the frame names for it.
Raster SpreadChannels(const LiveProjectBuilder::DataFrame& frame, Raster::DataType type)
{
    Raster block = Raster::ConstructEmpty(type, frame.dataSize);
    const size_t voxelBytes = block.GetBytesPerVoxel();
    // The project's type decides this, not the frame: with two 16-bit channels a voxel has 4 bytes
    // and a component 2. The host's voxels must therefore have the project's sample type.
    const size_t componentBytes = voxelBytes / size_t(block.GetChannelCount());
    const size_t frameVoxelBytes = componentBytes * frame.channels.size();
    const auto* source = static_cast<const uint8_t*>(frame.data);
    for (int z = 0; z < frame.dataSize.z; ++z)
    {
        for (int y = 0; y < frame.dataSize.y; ++y)
        {
            uint8_t* row = block.GetScanLinePtr(y, z);
            if (frameVoxelBytes == voxelBytes)
            {
                std::memcpy(row, source, block.GetScanLineSize());
                source += block.GetScanLineSize();
                continue;
            }
            for (int x = 0; x < frame.dataSize.x; ++x, row += voxelBytes)
            {
                for (const int channel : frame.channels)
                {
                    // In a project of four 8-bit channels, a frame that names {2, 0} brings two
                    // bytes per voxel: the first goes to byte 2 of the voxel, the second to byte
                    // 0.
                    std::memcpy(row + size_t(channel) * componentBytes, source, componentBytes);
                    source += componentBytes;
                }
            }
        }
    }
    return block;
}

/// Runs a conversion that the driver has been given, and returns why it failed, if it did.
template <class Start>
std::string RunConversion(ConversionDriver& driver, Start start, std::atomic<float>& seconds)
{
    start(driver);
    // Blocks the worker rather than the frame thread. The time and error are read only after this,
    // and the time is stored for a failed conversion too.
    driver.Wait();
    seconds = driver.GetElapsedTime();
    return driver.GetError();
}
} // namespace

class LiveProjectBuilder::Impl
{
public:
    Impl(ProjectIO::Project project, OctreeDriver* octree);
    ~Impl() { Detach(); }

    void Update();
    void AddDataFrame(const DataFrame& frame, bool* consumed);
    int GetDroppedFramesCount() const { return m_droppedFrames; }
    float GetLastFrameSeconds() const { return m_lastFrameSeconds; }
    void Detach();

private:
    using Continuation = TaskManager::Continuation;

    // The count rises before a task is queued and falls in its continuation, so this stays true
    // until the frame thread has seen the result, not just until the worker is done.
    bool IsBusy() const { return m_pending > 0; }
    bool HasSettled(const fs::path& file);
    void WalkTimepoints(const std::vector<fs::path>& files);
    void AddTimepoint(const std::vector<fs::path>& files);
    bool AddDummyTimepoint(int timepoint);

    std::string ConvertTimepoint(const std::vector<fs::path>& files);
    std::string DefineGeometry(const DataProvider& source);
    std::string ConvertFrame(const DataFrame& frame, bool* consumed);
    void Refuse(const std::vector<fs::path>& files, const std::string& error);

    ProjectIO::Project m_project;
    OctreeDriver* m_octree;
    fs::path m_liveDirectory;
    int m_filesPerImage = 0;

    /// Conversions queued whose outcome the frame thread has not yet taken in.
    std::atomic<int> m_pending = 0;
    // True while the project has no block size. The worker clears it once the first time point has
    // defined the geometry, while AddDataFrame reads it on the caller's thread, hence the atomic.
    std::atomic<bool> m_isFresh = false;
    std::atomic<int> m_droppedFrames = 0;
    std::atomic<float> m_lastFrameSeconds = -1;

    /// Frame thread only: what each file looked like when it was first seen so, and whether it failed to convert.
    struct Observation
    {
        FileStamp stamp;
        Clock::time_point since;
        bool refused = false;
    };
    std::map<fs::path, Observation> m_observed;

    /// Last, so that it is the first to go: its worker uses all of the above.
    TaskManager m_worker{1};
};

LiveProjectBuilder::Impl::Impl(ProjectIO::Project project, OctreeDriver* octree)
    : m_project(std::move(project)), m_octree(octree)
{
    std::string directory = m_project.GetLiveAcquisitionDirectory();
    std::ranges::replace(directory, '\\', '/');
    m_liveDirectory = directory;
    m_filesPerImage = m_project.GetLiveFilesPerImage();
    m_isFresh = glm::all(glm::equal(m_project.GetBlockSize(), glm::ivec3(0)));

    if (!m_liveDirectory.empty() && (m_filesPerImage < 1 || m_filesPerImage > k_maxFilesPerImage))
    {
        QZERROR("The live project %s wants %d files per time point; it can take 1 to %d, so nothing is watched",
                m_project.GetProjectName().c_str(), m_filesPerImage, k_maxFilesPerImage);
        // Without a directory Update returns early, which also keeps WalkTimepoints from dividing
        // by a file count of 0.
        m_liveDirectory.clear();
    }
}

void LiveProjectBuilder::Impl::Detach()
{
    // The order matters. The worker must finish first, since its tasks use the project; then the
    // waiting continuations run, which may still clear the octree's cache; only then can the
    // octree and the project be let go. The destructor calls this too, so it may run twice.
    m_worker.WaitUntilIdle();
    m_worker.ProcessMainThreadTasks();
    m_octree = nullptr;
    m_liveDirectory.clear();
    m_project = ProjectIO::Project();
}

void LiveProjectBuilder::Impl::Update()
{
    // Comes first because the continuations lower the pending count: a conversion that has
    // finished lets this same call start the next one.
    m_worker.ProcessMainThreadTasks();
    if (IsBusy() || m_liveDirectory.empty())
        return;
    WalkTimepoints(ListTiffs(m_liveDirectory));
}

/// Repeats the time points that a newer complete one follows, and converts the newest once its files are written.
void LiveProjectBuilder::Impl::WalkTimepoints(const std::vector<fs::path>& files)
{
    // The division ignores an incomplete last group: 9 files at 2 per time point make 4. If the
    // project has 1 frame, time points 1 and 2 are then repeated, and the newest, 3, is converted
    // from files 6 and 7 of the sorted list, counted from 0.
    const int completeCount = int(files.size()) / m_filesPerImage;
    int timepoint = m_project.GetFrameCount();
    // Time point 0 has no frame before it to repeat, so it is converted from its own files however
    // many newer ones wait.
    for (; timepoint > 0 && timepoint + 1 < completeCount; ++timepoint)
    {
        if (!AddDummyTimepoint(timepoint))
            return;
    }
    if (timepoint >= completeCount)
        return;

    const auto first = files.begin() + ptrdiff_t(timepoint) * m_filesPerImage;
    const std::vector<fs::path> timepointFiles(first, first + m_filesPerImage);
    // Each file is looked at, so that all of them start to settle at once.
    const auto settled =
        std::ranges::count_if(timepointFiles, [this](const fs::path& file) { return HasSettled(file); });
    if (settled == m_filesPerImage)
        AddTimepoint(timepointFiles);
}

bool LiveProjectBuilder::Impl::HasSettled(const fs::path& file)
{
    const std::optional<FileStamp> stamp = Stamp(file);
    if (!stamp)
        return false;

    const Clock::time_point now = Clock::now();
    const auto [observed, isNew] = m_observed.try_emplace(file, Observation{*stamp, now});
    Observation& observation = observed->second;
    // A changed stamp restarts the wait and, as the whole observation is replaced, also lifts a
    // refusal. A file first seen at 0 ms and found changed at 300 ms settles from 800 ms on.
    if (!isNew && observation.stamp != *stamp)
        observation = {*stamp, now};
    return !observation.refused && now - observation.since >= k_settleTime;
}

// Fills the time point with the frame before it and counts it as dropped; its own files are not
// converted.
bool LiveProjectBuilder::Impl::AddDummyTimepoint(int timepoint)
{
    if (!m_project.RepeatPreviousFrame(timepoint))
    {
        QZERROR("Could not repeat time point %d of the live project: %s", timepoint - 1,
                m_project.GetLastError().c_str());
        return false;
    }
    ++m_droppedFrames;
    return true;
}

void LiveProjectBuilder::Impl::AddTimepoint(const std::vector<fs::path>& files)
{
    ++m_pending;
    m_worker.PushTask([this, files](Continuation& then) {
        // The conversion runs on the worker, while this capture is being built; only the body is
        // left for the frame thread. It needs its own copy of the files, as the caller's vector is
        // gone by then.
        then = [this, files, error = ConvertTimepoint(files)] {
            // Busy until the files are marked, so that a poll does not take them again.
            --m_pending;
            if (!error.empty())
                Refuse(files, error);
        };
    });
}

std::string LiveProjectBuilder::Impl::ConvertTimepoint(const std::vector<fs::path>& files)
{
    std::vector<DataProvider> channels;
    for (const fs::path& file : files)
        channels.push_back(OpenTIFF(file.string()));

    std::string error;
    const DataProvider source = JoinChannels(channels, error);
    if (!source.Valid())
        return error;
    if (m_isFresh)
    {
        if (error = DefineGeometry(source); !error.empty())
            return error;
        // Cleared before the conversion, so if that fails, a retry keeps the geometry already
        // defined.
        m_isFresh = false;
    }

    ConversionDriver driver;
    driver.SetInput(source);
    driver.SetOutput(m_project);
    return RunConversion(
        driver, [](ConversionDriver& d) { d.AddTimepoint(); }, m_lastFrameSeconds);
}

/// The first time point decides the size of the blocks and the height of the tree.
std::string LiveProjectBuilder::Impl::DefineGeometry(const DataProvider& source)
{
    // The limit on the block size is the default of a new ConversionDriver, which is also what
    // ConvertTimepoint writes with.
    const ProjectIO::Geometry geometry =
        ProjectIO::ChooseGeometry(source.GetSize(), source.GetBytesPerVoxel(), ConversionDriver().GetMaxBlockSize());
    if (!m_project.DefineGeometry(source.GetDataType(), source.GetChannelsCount(), geometry))
        return m_project.GetLastError();
    return {};
}

void LiveProjectBuilder::Impl::Refuse(const std::vector<fs::path>& files, const std::string& error)
{
    QZERROR("Could not add %s to the live project: %s", files.front().string().c_str(), error.c_str());
    // The same files are tried again only once they have changed.
    for (const fs::path& file : files)
        m_observed[file].refused = true;
}

// The frame is copied but the voxels it points to are not, so they and `consumed` must live until
// the flag turns true. A refused frame sets it at once, since nothing will read its voxels.
void LiveProjectBuilder::Impl::AddDataFrame(const DataFrame& frame, bool* consumed)
{
    if (consumed)
        *consumed = false;
    const int projectChannels = int(m_project.GetChannelCount());
    std::string error = m_isFresh ? "the project has no geometry yet" : CheckFrame(frame, projectChannels);
    if (!error.empty())
    {
        QZERROR("The live project refuses a frame of time point %d: %s", frame.timepointIndex, error.c_str());
        if (consumed)
            *consumed = true;
        return;
    }

    ++m_pending;
    m_worker.PushTask([this, frame, consumed](Continuation& then) {
        const std::string error = ConvertFrame(frame, consumed);
        then = [this, error, timepoint = frame.timepointIndex] {
            --m_pending;
            if (!error.empty())
                QZERROR("Could not add a frame to time point %d of the live project: %s", timepoint, error.c_str());
            // Left to the frame thread, and done after a failed conversion too. The octree may be
            // null.
            if (m_octree)
                m_octree->ClearCache();
        };
    });
}

std::string LiveProjectBuilder::Impl::ConvertFrame(const DataFrame& frame, bool* consumed)
{
    const Raster block = SpreadChannels(frame, m_project.GetRasterType());
    // The voxels have been copied into the block, so the host's buffer is released before the
    // conversion starts.
    if (consumed)
        *consumed = true;

    ConversionDriver driver;
    driver.SetOutput(m_project);
    return RunConversion(
        driver, [&](ConversionDriver& d) { d.AddImageFragment(block, frame.transformation, frame.timepointIndex); },
        m_lastFrameSeconds);
}

LiveProjectBuilder::LiveProjectBuilder(ProjectIO::Project project, OctreeDriver* octree)
    : m_impl(std::make_shared<Impl>(std::move(project), octree))
{
}

void LiveProjectBuilder::Update() { m_impl->Update(); }

void LiveProjectBuilder::AddDataFrame(const LiveProjectBuilder::DataFrame& frame, bool* consumed)
{
    m_impl->AddDataFrame(frame, consumed);
}

int LiveProjectBuilder::GetDroppedFramesCount() const { return m_impl->GetDroppedFramesCount(); }

float LiveProjectBuilder::GetLastFrameSeconds() const { return m_impl->GetLastFrameSeconds(); }

// Blocks until queued conversions are done. Afterwards Update has no directory to watch and starts
// nothing.
void LiveProjectBuilder::Detach() { m_impl->Detach(); }
