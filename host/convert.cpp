#include "commands.h"
#include "mutedoutput.h"

#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "projectfileio/abandonedconversion.h"
#include "projectfileio/project.h"
#include "projectfileio/projectpaths.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr auto k_pollPeriod = 5ms;
/// How long an interrupted conversion may take to stop.
constexpr auto k_stopGrace = 1s;
constexpr const char* k_interrupted = "interrupted; no project was made";

struct Options
{
    fs::path source;
    fs::path destination;
    std::optional<uint64_t> memoryLimit;
};

constexpr int k_mebibyteShift = 20;

uint64_t GetPhysicalMebibytes()
{
    return uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) >> k_mebibyteShift;
}

void Warn(const std::string& text) { std::fprintf(stderr, "tevoran: warning: %s\n", text.c_str()); }

/// A count beyond the memory that the machine has is most likely meant in other units, such as bytes, and is warned
/// of; it is still taken, since a container tells the memory of its host. One beyond any count is as good as no limit.
uint64_t ParseMebibytes(const std::string& text)
{
    constexpr uint64_t k_largestMebibytes = std::numeric_limits<uint64_t>::max() >> k_mebibyteShift;
    uint64_t mebibytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mebibytes);
    const bool isTooLarge = error == std::errc::result_out_of_range;
    if ((error != std::errc() && !isTooLarge) || end != text.data() + text.size() || (mebibytes == 0 && !isTooLarge))
        throw UsageError("--memory takes a whole number of MiB");
    if (const uint64_t physical = GetPhysicalMebibytes(); isTooLarge || mebibytes > physical)
        Warn("--memory counts MiB, and " + text + " MiB is more than the " + std::to_string(physical) +
             " MiB of memory here");
    if (isTooLarge || mebibytes > k_largestMebibytes)
        return std::numeric_limits<uint64_t>::max();
    return mebibytes << k_mebibyteShift;
}

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--memory")
            options.memoryLimit = ParseMebibytes(++i < arguments.size() ? arguments[i] : "");
        else if (arguments[i].starts_with("--"))
            throw UsageError("there is no option " + arguments[i]);
        else
            paths.push_back(arguments[i]);
    }
    if (paths.size() > 2)
        throw UsageError("there is an extra argument: " + paths[2]);
    if (paths.size() != 2 || paths[0].empty() || paths[1].empty())
        throw UsageError("a source and a destination are needed");

    options.source = paths[0];
    options.destination = paths[1];
    options.destination.remove_trailing_separator();
    if (options.destination.filename_is_dot() || options.destination.filename_is_dot_dot())
        options.destination = fs::canonical(options.destination);
    return options;
}

/// Listens to the library's log for the first error, which is the cause; later ones are its consequences.
class FirstError
{
public:
    static void Listen() { LoggingFunc = Append; }

    /// With `fallback` if nothing was logged.
    static std::runtime_error Or(const std::string& fallback)
    {
        const std::lock_guard lock(s_mutex);
        return std::runtime_error(s_error.empty() ? fallback : s_error);
    }

private:
    static void Append(const char* format, va_list arguments)
    {
        constexpr std::string_view k_errorPrefix = "E: ";
        thread_local std::string pending;
        pending += ZR::FormatV(format, arguments);
        for (size_t end; (end = pending.find('\n')) != pending.npos; pending.erase(0, end + 1))
        {
            const std::lock_guard lock(s_mutex);
            if (s_error.empty() && pending.starts_with(k_errorPrefix))
                s_error = pending.substr(k_errorPrefix.size(), end - k_errorPrefix.size());
        }
    }

    static inline std::mutex s_mutex;
    static inline std::string s_error;
};

/// The place of a new project. Unless that is kept, whatever was made for it is removed again.
class Destination
{
public:
    /// Refuses a project that is there already, unless it is what a stopped conversion left.
    explicit Destination(const fs::path& folder) : m_paths(folder / (folder.filename().string() + ".qzg"))
    {
        if (const auto existing = m_paths.ListExisting(); !existing.empty())
        {
            if (!ProjectIO::IsAbandonedConversion(m_paths.voxels))
                throw std::runtime_error("there is a project there already: " + existing.front().string());
            m_replaces = true;
        }
        for (fs::path missing = m_paths.log; !missing.empty() && !fs::exists(missing); missing = missing.parent_path())
            m_made.push_back(missing);
    }

    ~Destination()
    {
        if (!m_isKept)
            Discard();
    }

    /// The project must be released before this object.
    ProjectIO::Project Create()
    {
        if (m_replaces)
            RemoveProject();
        const ProjectIO::Project project = ProjectIO::CreateProject(m_paths.voxels.parent_path(), m_paths.name, true);
        if (project.GetStatus() == ProjectIO::PS_INVALID)
            throw std::runtime_error(project.GetLastError());
        m_isCreated = true;
        return project;
    }

    const fs::path& Keep()
    {
        m_isKept = true;
        return m_paths.voxels;
    }

    /// Removes whatever was made for the project.
    void Discard()
    {
        boost::system::error_code ignored;
        if (m_isCreated)
            RemoveProject();
        for (const fs::path& path : m_made)
            fs::remove(path, ignored);
    }

private:
    /// Its own files only: the folder may hold anything else.
    void RemoveProject() const
    {
        boost::system::error_code ignored;
        for (const fs::path& path : m_paths.ListExisting())
            fs::remove_all(path, ignored);
    }

    ProjectIO::ProjectPaths m_paths;
    std::vector<fs::path> m_made; ///< The log and the folders above it that were not there, innermost first.
    bool m_replaces = false;
    bool m_isCreated = false;
    bool m_isKept = false;
};

/// On standard error, if that is a terminal; wiped when done.
class ProgressBar
{
public:
    ~ProgressBar()
    {
        if (m_isVisible)
            std::fputs(k_wipeLine, stderr);
    }

    void Show(float percentage, float secondsLeft)
    {
        const int percent = static_cast<int>(percentage);
        const int seconds = static_cast<int>(std::ceil(secondsLeft));
        if (!m_isVisible || (percent == m_shownPercent && seconds == m_shownSeconds))
            return;

        std::string bar(k_width, '.');
        std::fill_n(bar.begin(), percent * k_width / 100, '#');
        std::fprintf(stderr, "%s[%s] %3d%%", k_wipeLine, bar.c_str(), percent);
        if (percentage > 0)
            std::fprintf(stderr, "  %d:%02d left", seconds / 60, seconds % 60);
        m_shownPercent = percent;
        m_shownSeconds = seconds;
    }

private:
    static constexpr int k_width = 40;
    static constexpr const char* k_wipeLine = "\r\033[K";

    const bool m_isVisible = isatty(STDERR_FILENO);
    int m_shownPercent = -1;
    int m_shownSeconds = -1;
};

std::atomic<bool> g_isInterrupted = false;

void CatchInterruptions()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, [](int) { g_isInterrupted = true; });
    // A limit on file size is then a write that fails, like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}

/// A pipe, a socket or a device could block the conversion for ever. Such a source is refused before anything opens
/// it, and so is a folder that holds one.
void RequireFileOrFolderKind(const fs::path& path, const fs::file_status& status)
{
    if (!fs::is_regular_file(status) && !fs::is_directory(status))
        throw std::runtime_error(path.string() + " is neither a file nor a folder");
}

void RequireFileOrFolder(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        throw std::runtime_error(path.string() + " does not exist");
    RequireFileOrFolderKind(path, status);
    if (!fs::is_directory(status))
        return;

    boost::system::error_code unknown;
    fs::directory_iterator entry(path, error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error))
        if (const fs::file_status entryStatus = entry->status(unknown); fs::exists(entryStatus))
            RequireFileOrFolderKind(entry->path(), entryStatus);
    if (error)
        throw std::runtime_error(path.string() + " cannot be read: " + error.message());
}

/// A folder's series is every file that its names put in it; a file's only those of the file's shape.
DataProvider OpenSource(const fs::path& source)
{
    RequireFileOrFolder(source);
    const bool isFolder = fs::is_directory(source);
    DirectoryDescription description;
    const fs::path reference = isFolder ? description.FindReferenceFile(source) : source;
    if (reference.empty())
        throw std::runtime_error(source.string() + " holds no images that can be read");
    RequireFileOrFolder(reference);
    description.InspectByReferenceFile(reference.string());
    if (description.GetFileType() == DirectoryDescription::Invalid)
        description.InspectByReferenceFile(reference.string(), true);
    if (isFolder)
        description.NameEveryOtherImage();

    const DataProvider provider = OpenDataSet(description, isFolder ? SeriesScope::ByName : SeriesScope::LikeReference);
    if (glm::any(glm::lessThanEqual(provider.GetSize(), glm::ivec3(0))))
        throw FirstError::Or(reference.string() + " cannot be read");
    return provider;
}

/// Cancels the conversion and gives it a moment to stop. One that does not has a reader stuck in the system, which no
/// cancelling reaches, as in opening a file that another program holds or that a hung file system serves: the program
/// then ends under it, having removed the project's files.
void Stop(ConversionDriver& driver, Destination& destination)
{
    driver.Cancel();
    const auto deadline = std::chrono::steady_clock::now() + k_stopGrace;
    for (; driver.GetPercentage() < 100; std::this_thread::sleep_for(k_pollPeriod))
    {
        if (std::chrono::steady_clock::now() < deadline)
            continue;
        destination.Discard();
        ExitAtOnce(k_interrupted);
    }
}

void Fill(Destination& destination, const DataProvider& source, std::optional<uint64_t> memoryLimit)
{
    ConversionDriver driver;
    driver.SetInput(source);
    driver.SetOutput(destination.Create());
    if (memoryLimit)
        driver.SetRAMLimit(*memoryLimit);

    driver.StartAsynchronous();
    for (ProgressBar bar; driver.GetPercentage() < 100 && !g_isInterrupted; std::this_thread::sleep_for(k_pollPeriod))
        bar.Show(driver.GetPercentage(), driver.GetRemainingTime());
    if (g_isInterrupted)
        Stop(driver, destination);

    if (const std::string error = driver.GetError(); !error.empty())
        throw g_isInterrupted ? std::runtime_error(k_interrupted) : FirstError::Or(error);
    for (const std::string& warning : driver.GetWarnings())
        Warn(warning);
}

fs::path MakeProject(const Options& options)
{
    setenv("TEVORAN_UNATTENDED", "1", true);
    const MutedOutput muted;
    FirstError::Listen();

    Destination destination(options.destination);
    const DataProvider source = OpenSource(options.source);
    CatchInterruptions();
    Fill(destination, source, options.memoryLimit);
    return destination.Keep();
}

int Convert(const std::vector<std::string>& arguments)
{
    std::puts(MakeProject(ParseOptions(arguments)).string().c_str());
    return 0;
}
} // namespace

const Command k_convertCommand{"convert", "SOURCE DEST [--memory MIB]", "turn an image stack or series into a project",
                               R"(Converts SOURCE into the project DEST/<last name of DEST>.qzg and prints that path.

  SOURCE        A volume file, one file of a series, or the folder of a series. Files whose
                names differ only in their numbers form a series, ordered by those numbers:
                single images become its planes, stacks its time points. A file's series holds
                only the files of its plane size, voxel type and number of planes that can be
                read; a folder's holds them all, and stops at one that differs or cannot be
                read. The files that a series leaves out, the numbers that it skips and the
                other series of its folder are named in a warning. A pipe, a socket or a
                device is never read: a folder that holds one is refused. DICOM files form a
                series by their Series Instance UID, in the order of their positions along
                the slice normal, each with all its frames; files at one position follow
                their instance numbers, which a warning says. A file of another orientation,
                plane size or sample size than most of its series, such as a localizer, is
                left out and named in a warning. A TIFF whose OME or ImageJ description
                counts more planes than the file holds is refused; one whose description
                cannot be followed otherwise is read, with a warning, as the plain stack of
                its pages where they could all be its planes.
  DEST          The project's folder. A project that is there already is never touched,
                unless its conversion was stopped before the end: then it is replaced.
  --memory MIB  The memory to use for voxels; what does not fit passes through scratch files
                in DEST. By default, half of what is available.

If the conversion fails or is interrupted, nothing is left behind. What the project leaves
out of the source or holds otherwise, such as channels beyond four or signed voxels stored
shifted, is told as a warning, and so are the files that a series takes in as time points.
)",
                               Convert};
