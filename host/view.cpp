#include "commands.h"
#include "mutedoutput.h"
#include "portrait.h"

#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/volumelibrary.h"
#include "executiondriver.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "projectfileio/abandonedconversion.h"
#include "projectfileio/project.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr glm::ivec2 k_defaultPictureSize{1200, 800};
constexpr const char* k_unattended = "TEVORAN_UNATTENDED";

struct Options
{
    fs::path project;
    fs::path picture;
    std::optional<glm::ivec2> size;
};

glm::ivec2 ParseSize(std::string_view text)
{
    const auto parse = [](std::string_view digits) {
        int value = 0;
        const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value);
        if (error != std::errc() || end != digits.end() || value <= 0)
            throw UsageError("--size takes a width and a height, as in 1200x800");
        return value;
    };

    const size_t cross = std::min(text.find('x'), text.size());
    return {parse(text.substr(0, cross)), parse(text.substr(std::min(cross + 1, text.size())))};
}

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument)
    {
        const auto takeValue = [&]() -> const std::string& {
            if (argument + 1 == arguments.end() || argument[1].empty())
                throw UsageError(*argument + " needs a value");
            return *++argument;
        };

        if (*argument == "--picture")
            options.picture = takeValue();
        else if (*argument == "--size")
            options.size = ParseSize(takeValue());
        else if (argument->starts_with("--"))
            throw UsageError("there is no option " + *argument);
        else if (options.project.empty())
            options.project = *argument;
        else
            throw UsageError("only one project can be given");
    }

    if (!options.picture.empty() && options.project.empty())
        throw UsageError("--picture needs a project");
    if (options.size && options.picture.empty())
        throw UsageError("--size goes with --picture");
    return options;
}

fs::path FindProject(const fs::path& path)
{
    if (!fs::exists(path))
        throw std::runtime_error(path.string() + " does not exist");

    const fs::path file = ProjectIO::FindProjectFile(path);
    if (file.empty())
        throw std::runtime_error(path.string() + " is not a .qzg or .ims project; `tevoran convert` makes one");
    return fs::canonical(file);
}

/// Says in the terminal what opening a store found and did, which the log keeps in the window: a damaged file set
/// aside and what opens in its place, or a last change that a crash cut short.
void Warn(const std::vector<std::string>& notices)
{
    for (const std::string& notice : notices)
        std::fprintf(stderr, "tevoran: warning: %s\n", notice.c_str());
}

/// A failure becomes one line in the terminal, not a dialog.
ProjectIO::Project OpenQuietly(const fs::path& file)
{
    const bool wasUnattended = std::getenv(k_unattended);
    setenv(k_unattended, "1", false);
    const MutedOutput muted;

    if (ProjectIO::IsAbandonedConversion(file))
        throw std::runtime_error(file.string() + " cannot be opened: its conversion is unfinished. `tevoran convert " +
                                 "SOURCE " + file.parent_path().string() + "` converts it again in its place.");
    const ProjectIO::Project project = ProjectIO::OpenProject(file);
    Warn(project.GetNotices());
    if (project.GetStatus() == ProjectIO::PS_INVALID)
        throw std::runtime_error(project.GetLastError());
    if (!wasUnattended)
        unsetenv(k_unattended);
    return project;
}

/// Starts the system in a window, and says what opening the cards did, which the user of a window is told nowhere else.
void Start(ExecutionDriver& driver, bool installCrashHandler)
{
    if (driver.Initialize(installCrashHandler) != 0)
        throw std::runtime_error("there is no display to open a window on; without a screen, use xvfb-run");
    if (!driver.GetApp()->GetHasGlfw())
        throw std::runtime_error("no window with OpenGL 4.5 could be opened");
    Warn(driver.GetApp()->GetCore().GetCardManager()->GetDatabase().GetNotices());
}

/// As a PNG file.
std::vector<uint8_t> DrawPicture(qzApplication& app, const fs::path& project, glm::ivec2 size)
{
    try
    {
        Portrait portrait(app, project, size);
        portrait.WaitForBlocks();
        std::vector<uint8_t> png = Raster2PNG(portrait.Render());
        if (png.empty())
            throw std::runtime_error("a picture of that size cannot be rendered");
        return png;
    }
    catch (const std::bad_alloc&)
    {
        throw std::runtime_error("a picture of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                                 " pixels is too large for the memory here");
    }
}

/// Nothing of the picture is made yet, so its size is not the cause.
std::runtime_error StartShortOfMemory()
{
    return std::runtime_error("there is not enough memory here to start drawing a picture of any size");
}

void SavePicture(const fs::path& project, const fs::path& output, glm::ivec2 size)
{
    setenv(k_unattended, "1", true);
    const MutedOutput muted;
    ConfigManager::SetPersistent(false);

    ExecutionDriver driver;
    try
    {
        driver.GetApp()->SetVoiceWanted(false);
        Start(driver, false);
    }
    catch (const std::bad_alloc&)
    {
        throw StartShortOfMemory();
    }
    catch (const std::system_error& error)
    {
        // A thread that the system cannot start, where the address space is limited, wants the memory for its stack.
        if (error.code() != std::errc::resource_unavailable_try_again)
            throw;
        throw StartShortOfMemory();
    }
    const std::vector<uint8_t> png = DrawPicture(*driver.GetApp(), project, size);
    if (!ZR::ReplaceFile(fs::absolute(output), {reinterpret_cast<const char*>(png.data()), png.size()}))
        throw std::runtime_error(output.string() + " cannot be written");
}

volatile std::sig_atomic_t g_isInterrupted = false;

/// The first interruption ends the run in good order, with everything saved; a second one ends it at once.
void CatchInterruptions()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        std::signal(signal, [](int caught) {
            g_isInterrupted = true;
            std::signal(caught, SIG_DFL);
        });
    }
}

/// The file's name in the library. Another project of the same name keeps its entry, and this one gets a number.
std::string EnterInLibrary(VolumeLibrary& library, const fs::path& file)
{
    VolumeLibrary::LibraryEntry entry = library.GetEntryFromPath(file.string());
    if (!entry.name.empty())
        return entry.name;

    entry.path = file.string();
    entry.name = file.stem().string();
    for (int number = 2; library.HasEntry(entry.name); ++number)
        entry.name = file.stem().string() + " (" + std::to_string(number) + ")";
    library.PutEntry(entry);
    return entry.name;
}

/// The project opens in the next update.
void Show(Core& core, const fs::path& project)
{
    CardRecord card;
    card.m_projectName = EnterInLibrary(*core.GetVolumeLibrary(), project);
    core.GetCardManager()->RestoreState(card);
}

/// Another program's request to close the window, as the local command channel passes it on.
class CloseRequest : public CSharpCallback
{
public:
    void PerformVoidCallback() override { m_isRequested = true; }
    bool IsRequested() const { return m_isRequested; }

private:
    std::atomic<bool> m_isRequested = false;
};

/// `opened` is let go once the application has the project, so that closing it there really closes it.
void RunWindow(const fs::path& project, ProjectIO::Project opened)
{
    CatchInterruptions();
    CloseRequest closeRequest;
    ExecutionDriver driver;
    driver.SetDecorated();
    Start(driver, true);
    driver.GetApp()->GetCore().SetCloseTevoranFromLayoutManagerCallback(&closeRequest);
    driver.BringForeground();
    driver.Update();

    if (project.empty())
        driver.GetApp()->OpenProjectList();
    else
        Show(driver.GetApp()->GetCore(), project);
    driver.Update();
    opened = {};

    while (!driver.IsGoingToExit() && !g_isInterrupted && !closeRequest.IsRequested())
        driver.Update();
    driver.GetApp()->GetCore().SetCloseTevoranFromLayoutManagerCallback(nullptr);
}

int View(const std::vector<std::string>& arguments)
{
    const Options options = ParseOptions(arguments);
    if (options.project.empty())
    {
        RunWindow({}, {});
        return 0;
    }

    const fs::path file = FindProject(options.project);
    if (options.picture.empty())
    {
        RunWindow(file, OpenQuietly(file));
        return 0;
    }

    const ProjectIO::Project opened = OpenQuietly(file);
    SavePicture(file, options.picture, options.size.value_or(k_defaultPictureSize));
    return 0;
}
} // namespace

const Command k_viewCommand = {
    "view", "[PROJECT [--picture OUT.png [--size WxH]]]", "explore a project, or save a picture of it",
    "Opens a window on PROJECT, a .qzg or .ims file or its folder, or else on the main menu.\n"
    "\n"
    "  --picture OUT.png  save the volume alone, seen along its z axis, and exit\n"
    "  --size WxH         the size of that picture; 1200x800 by default\n"
    "\n"
    "In the window:\n"
    "  right drag, wheel     turn and scale the volume\n"
    "  the same with Shift   turn and push a cut plane; Shift+Space flips it\n"
    "  left drag, W A S D    look around and move; Q and E go up and down\n"
    "  keypad 4 6, 2 8, 1 7  turn the volume about its axes\n"
    "  comma, period         the previous and the next time point\n"
    "  F6, F7, F8            spin about x, y, z; F9 stops\n"
    "  Backspace             put the volume back\n"
    "  F5                    choose the other of two volumes\n"
    "  N                     show and hide the room\n"
    "  V                     show and hide the VR panel\n"
    "  O                     demo mode, in which annotations are not saved\n"
    "  Alt+P                 open the profiler\n"
    "  Ctrl                  open the menu\n",
    View};
