#include "commands.h"
#include "mutedoutput.h"

#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "projectfileio/project.h"
#include "projectfileio/projectpaths.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

struct Options
{
    fs::path source;
    fs::path destination;
    std::optional<uint64_t> memoryLimit;
};

uint64_t ParseMebibytes(const std::string& text)
{
    uint32_t mebibytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mebibytes);
    if (error != std::errc() || end != text.data() + text.size() || mebibytes == 0)
        throw UsageError("--memory takes a whole number of MiB");
    return uint64_t{mebibytes} << 20;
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
    explicit Destination(const fs::path& folder) : m_paths(folder / (folder.filename().string() + ".qzg"))
    {
        if (const auto existing = m_paths.ListExisting(); !existing.empty())
            throw std::runtime_error("there is a project there already: " + existing.front().string());
        for (fs::path missing = m_paths.log; !missing.empty() && !fs::exists(missing); missing = missing.parent_path())
            m_made.push_back(missing);
    }

    ~Destination()
    {
        if (m_isKept)
            return;
        boost::system::error_code ignored;
        if (m_isCreated)
            for (const fs::path& path : m_paths.ListExisting())
                fs::remove_all(path, ignored);
        for (const fs::path& path : m_made)
            fs::remove(path, ignored);
    }

    /// The project must be released before this object.
    ProjectIO::Project Create()
    {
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

private:
    ProjectIO::ProjectPaths m_paths;
    std::vector<fs::path> m_made; ///< The log and the folders above it that were not there, innermost first.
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

DataProvider OpenSource(const fs::path& source)
{
    if (!fs::exists(source))
        throw std::runtime_error(source.string() + " does not exist");

    DirectoryDescription description;
    const fs::path reference = fs::is_directory(source) ? description.FindReferenceFile(source) : source;
    if (reference.empty())
        throw std::runtime_error(source.string() + " holds no images that can be read");
    description.InspectByReferenceFile(reference.string());
    if (description.GetFileType() == DirectoryDescription::Invalid)
        description.InspectByReferenceFile(reference.string(), true);

    const DataProvider provider = OpenDataSet(description);
    if (glm::any(glm::lessThanEqual(provider.GetSize(), glm::ivec3(0))))
        throw FirstError::Or(reference.string() + " cannot be read");
    return provider;
}

void Fill(ProjectIO::Project project, const DataProvider& source, std::optional<uint64_t> memoryLimit)
{
    ConversionDriver driver;
    driver.SetInput(source);
    driver.SetOutput(project);
    if (memoryLimit)
        driver.SetRAMLimit(*memoryLimit);

    driver.StartAsynchronous();
    for (ProgressBar bar; driver.GetPercentage() < 100; std::this_thread::sleep_for(5ms))
    {
        if (g_isInterrupted)
            driver.Cancel();
        bar.Show(driver.GetPercentage(), driver.GetRemainingTime());
    }

    if (const std::string error = driver.GetError(); !error.empty())
        throw g_isInterrupted ? std::runtime_error("interrupted; no project was made") : FirstError::Or(error);
}

fs::path MakeProject(const Options& options)
{
    setenv("TEVORAN_UNATTENDED", "1", true);
    const MutedOutput muted;
    FirstError::Listen();

    Destination destination(options.destination);
    const DataProvider source = OpenSource(options.source);
    CatchInterruptions();
    Fill(destination.Create(), source, options.memoryLimit);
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
                single images become its planes, stacks its time points.
  DEST          The project's folder. A project that is there already is never touched.
  --memory MIB  The memory to use for voxels; what does not fit passes through scratch files
                in DEST. By default, half of what is available.

If the conversion fails or is interrupted, nothing is left behind.
)",
                               Convert};
