/*
 * Opens and creates projects, and moves shader settings between the open volume and a file. Each
 * `Execute` starts on the listener's thread and hands what touches open projects to the frame
 * thread. Creating a project goes through three threads: the listener's checks the request and
 * clears the folder, a worker converts and adds the library entry, and the frame thread applies
 * the voxel size. Every path has to end in `Finish` or `FinishWith`, or the listener would wait
 * for the command without end.
 */
#include "ipc/ipccommands.h"

#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/imageprocessing/filters/readerfilters.h"
#include "foundation/voxels/readers/directorydescription.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "menustates/menustatemachine.h"
#include "online/http/urlresponse.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <json/json.h>

#include <boost/filesystem/operations.hpp>

#include <charconv>
#include <chrono>
#include <fstream>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// How often a conversion is polled, and so the shortest time between two progress replies.
constexpr auto k_progressInterval = 100ms;
constexpr auto k_cleanUpInterval = 250ms;
/// A shader-settings file far larger than any look is not one.
constexpr int32_t k_maxSettingsBytes = 64 << 20;

// Positions of the fields between the tabs. `ProjectName`, at 2, is the last that must be there,
// and `CreateFieldCount` is 5, so a new field belongs before it.
enum CreateField
{
    ReferenceFile,
    OutputFolder,
    ProjectName,
    BitDepth,
    VoxelSize,
    CreateFieldCount
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string NotFound(const std::string& name) { return "No project named " + name + " was found."; }

// Takes the whole text or nothing: "0.5" is read, while "0.5mm", " 0.5" and an empty text are
// refused. The decimal sign is a point in every locale.
std::optional<float> ReadFloat(const std::string& text)
{
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` also accepts "inf" and "nan", which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return {};
    return value;
}

/// The render schemes of the volume that is open, if any.
RenderSchemes* GetOpenSchemes(Core& core)
{
    VoxelProject* volume = BaseProject::ToVoxelProject(core.GetProject());
    return volume ? volume->GetRenderSchemes() : nullptr;
}

/// A shader-settings file: a little-endian i32 byte count, then that many bytes of JSON.
std::optional<std::string> ReadSettingsFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    uint8_t count[4] = {};
    if (!file.read(reinterpret_cast<char*>(count), sizeof count))
        return {};
    // The bytes 2C 01 00 00 give 300. The highest byte is widened to unsigned first, since
    // shifting it into the sign bit of an int is not portable; a count from 80000000 up comes out
    // negative and is refused below.
    const int32_t bytes = int32_t(count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24);
    // Tested before the string is allocated, so a file of another kind cannot ask for gigabytes
    // through its first four bytes.
    if (bytes < 0 || bytes > k_maxSettingsBytes)
        return {};
    std::string text(size_t(bytes), '\0');
    // Fails if the file is shorter than its count says; bytes after the counted ones are ignored.
    if (!file.read(text.data(), bytes))
        return {};
    return text;
}

/// Writes only to a regular file, new or old: opening a pipe or a device could hold the frame thread for ever.
bool WriteSettingsFile(const std::string& path, const std::string& text)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A path where nothing exists yet passes, as does one whose status cannot be read: opening it
    // then decides.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Mirrors `ReadSettingsFile`: a text of 300 bytes is preceded by 2C 01 00 00. The count
    // includes the line feed that `WriteJson` adds.
    const auto bytes = uint32_t(text.size());
    const char count[4] = {char(bytes), char(bytes >> 8), char(bytes >> 16), char(bytes >> 24)};
    file.write(count, sizeof count).write(text.data(), std::streamsize(text.size()));
    // If the file did not open, the writes do nothing and the stream stays failed, so this one
    // test covers opening and writing. The flush brings out errors that would otherwise come up
    // only in the destructor, where they are lost.
    return bool(file.flush());
}

// Valid JSON that is not an object, such as an array or a number, is refused too.
std::optional<Json::Value> ParseSettings(const std::string& text)
{
    Json::Value value;
    if (!WebUtils::ParseJson(text, value) || !value.isObject())
        return {};
    return value;
}

/// Compact, with one line feed at the end.
std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value) + "\n";
}
} // namespace

// Looks the names up on the listener's thread, so an unknown one is refused before anything is
// opened. Names after the second are dropped.
void OpenProjectCommand::Execute(const char* payload, size_t size)
{
    std::vector<std::string> names = Split(GetText(payload, size), '\t');
    names.resize(std::min<size_t>(names.size(), 2));
    for (const std::string& name : names)
    {
        if (!m_core->GetVolumeLibrary()->HasEntry(name))
            return FinishWith(NotFound(name));
    }
    // Padded only after the lookup, so that a missing second name becomes an empty string without
    // being searched for as a project.
    names.resize(2);
    OnFrameThread([this, names] { Open(names[0], names[1]); });
}

void OpenProjectCommand::Open(std::string name, std::string second)
{
    CardRecord card;
    card.m_projectName = name;
    card.m_projectName_2 = second.empty() ? "\n" : second;
    card.m_has_2 = !second.empty();
    card.m_currentFrame = -1;
    card.m_hasPose = false;
    m_core->GetCardManager()->RestoreState(card, second);
    // The card opens in the task that restoring has queued; this one runs after it.
    OnFrameThread([this, name, second] { AwaitOpening(name, second); });
}

// Looks once per frame and queues itself again instead of waiting, because the opening needs the
// very thread that this runs on. It ends when the projects are open, or when restoring is over and
// they are not.
void OpenProjectCommand::AwaitOpening(std::string name, std::string second)
{
    const BaseProject* project = m_core->GetProject();
    const VoxelProject* attached = m_core->GetAttachedProject();
    // The names are compared because a project that was open before may still be there. The
    // attached project counts only if a second one was asked for.
    const bool isOpen = project && project->GetProjectName() == name &&
                        (second.empty() || (attached && attached->GetProjectName() == second));
    if (isOpen)
        return FinishWith("Opened project " + name + (second.empty() ? "" : " and project " + second) + ".");
    if (m_core->GetCardManager()->GetIsRestoringSharedCard().first)
        return OnFrameThread([this, name, second] { AwaitOpening(name, second); });
    FinishWith("Could not open project " + name + ".");
}

// Everything that can refuse the request is checked here, in an order that leaves the older
// project alone until the rest has passed. Only then does the long work go to a worker, so that
// the listener can forward its progress meanwhile.
void CreateProjectCommand::Execute(const char* payload, size_t size)
{
    std::vector<std::string> fields = Split(GetText(payload, size), '\t');
    if (fields.size() <= ProjectName)
        return FinishWith("A reference file, an output folder and a project name are needed.");
    // Missing optional fields become empty: with three fields sent, `toEightBits` is false and no
    // voxel size is applied. Fields after the fifth are dropped.
    fields.resize(CreateFieldCount);
    const Request request{fields[ReferenceFile], fields[OutputFolder], fields[ProjectName], fields[BitDepth] == "8",
                          fields[VoxelSize]};

    // The name becomes part of a path whose folder may be removed whole, so it is checked before
    // any path is built from it.
    if (!ZR::IsPlainFileName(request.name))
        return FinishWith("The project name " + Quoted(request.name) + " cannot be the name of a folder.");
    boost::system::error_code error;
    if (!fs::is_regular_file(request.referenceFile, error))
        return FinishWith("The file at " + Quoted(request.referenceFile) + " could not be found.");

    DirectoryDescription series;
    series.InspectByReferenceFile(request.referenceFile, false);
    if (series.GetFileType() != DirectoryDescription::TIFF)
        return FinishWith("The format of the specified files is not yet supported for project creation.");
    // On false, `MakeRoomFor` has already replied and finished the command.
    if (!MakeRoomFor(fs::path(request.folder) / request.name, request.name))
        return;
    const std::vector<std::string> files = series.GetFileList();
    Reply("Found " + std::to_string(files.size()) + " file(s) from which to create the project.");
    // The lambda holds copies, since `request`, `files` and `series` are gone once this returns,
    // perhaps before the worker starts.
    OnWorker([this, request, files, notices = series.GetNotices()] { Convert(request, files, notices); });
}

/// Removes an older project of that name. Only a project folder is replaced, after the projects of this instance have
/// let go of it.
bool CreateProjectCommand::MakeRoomFor(const fs::path& folder, const std::string& name)
{
    // Must not be called on the frame thread, as it waits for a task that runs there. True means
    // that the folder is free; on false the command is finished.
    boost::system::error_code error;
    if (!fs::exists(folder, error))
        return true;
    // A project folder is known by the file named after it: for "Brain" in /data this is
    // /data/Brain/Brain.qzg. `Convert` builds the same path.
    const fs::path file = folder / (name + ".qzg");
    if (!ProjectIO::IsAProjectFile(file))
    {
        FinishWith("The folder " + Quoted(folder.string()) + " is not a project, so it is not replaced.");
        return false;
    }

    if (ProjectIO::WasProjectFileOpened(file))
    {
        // Shared with the task, so the flag exists for as long as either side may use it, and
        // atomic because they are on two threads.
        const auto isClosed = std::make_shared<std::atomic<bool>>(false);
        OnFrameThread([this, isClosed] {
            m_core->CloseProjects();
            m_core->GetMenuStateMachine()->ResetToRoot();
            *isClosed = true;
        });
        while (!*isClosed && !IsCancelled())
            std::this_thread::sleep_for(k_cleanUpInterval);
    }
    // The order matters: `remove_all` is reached only if the tests before it let it through. The
    // comma drops its count of removed files, and `error` alone tells whether it failed.
    if (IsCancelled() || ProjectIO::WasProjectFileOpened(file) || (fs::remove_all(folder, error), error))
    {
        FinishWith("The project at " + Quoted(folder.string()) + " could not be replaced.");
        return false;
    }
    return true;
}

// Runs on a worker, where it may block for as long as the conversion takes. It takes its arguments
// by value and changes them freely.
void CreateProjectCommand::Convert(Request request, std::vector<std::string> files, std::vector<std::string> notices)
{
    ProjectIO::Project project = ProjectIO::CreateProject(request.folder, request.name, false);
    DataProvider source = OpenTIFFs(files, false).WithNotices(std::move(notices));
    if (project.GetStatus() == ProjectIO::PS_INVALID || !source.Valid())
        return FinishWith("Could not create the project " + Quoted(request.name) + ".");
    const std::string dataType = ProjectIO::GetDataTypeAsString(source.GetReader()->GetDataType());
    if (request.toEightBits)
    {
        source = ConvertTo8Bit(source);
        Reply("Marked for downsampling to 8-bit.");
    }

    ConversionDriver driver;
    driver.SetInput(source);
    driver.SetOutput(project);
    driver.StartAsynchronous();
    // `reported` is the last percentage sent, so each is sent once: polls of 0, 12, 12 and 40 give
    // two replies, for 12 and 40.
    for (int reported = 0; driver.GetPercentage() < 100;)
    {
        // Asked in every round, because a cancellation that comes after this work has started is
        // noticed nowhere else.
        if (IsCancelled())
            driver.Cancel();
        if (const int percentage = int(driver.GetPercentage()); percentage != reported)
            Reply("Creating project: " + std::to_string(reported = percentage) + "% complete...");
        std::this_thread::sleep_for(k_progressInterval);
    }
    // The driver works on its own, so its error is read only after it has come to an end.
    driver.Wait();
    // A cancelled command must not touch `m_core` again, so it leaves before the library entry is
    // made.
    if (IsCancelled())
        return Finish();
    if (const std::string error = driver.GetError(); !error.empty())
        return FinishWith("Failed to create the project: " + error);
    Reply("Finished creating project.");

    const fs::path projectFile = fs::path(request.folder) / request.name / (request.name + ".qzg");
    VolumeLibrary::LibraryEntry entry;
    entry.type = VolumeLibrary::LibraryEntry::DENSE;
    entry.path = projectFile.string();
    entry.name = request.name;
    entry.dataType = dataType;
    entry.isSigned = VolumeLibrary::LibraryEntry::UNKNOWN;
    entry.mandatory = false;
    entry.local = true;
    m_core->GetVolumeLibrary()->PutEntry(entry, "", true);
    Reply("Added project " + Quoted(request.name) + " to library.");

    // Projects that are open belong to the frame thread, so the last step goes there. The command
    // is not finished yet: `ApplyVoxelSize` does that on each of its paths.
    OnFrameThread([this, request, projectFile] { ApplyVoxelSize(request, projectFile.string()); });
}

// The project is already in the library by now, so a bad voxel size is only reported and does not
// undo it. "0.5,0.5,2" gives three parts; parts after the third are ignored.
void CreateProjectCommand::ApplyVoxelSize(const Request& request, const std::string& projectFile)
{
    CardManager& cards = *m_core->GetCardManager();
    if (request.voxelSize.empty())
    {
        // Finished before the tree view is refreshed, so the sender does not wait for that.
        Finish();
        return cards.RefreshProjectTreeView();
    }

    const std::vector<std::string> parts = Split(request.voxelSize, ',');
    if (parts.size() < 3)
        return FinishWith("Voxel size was not applied; not enough comma-separated dimensions were found.");
    const std::optional<float> x = ReadFloat(parts[0]), y = ReadFloat(parts[1]), z = ReadFloat(parts[2]);
    // All three are checked before the project is opened, so it never gets only some of its
    // dimensions.
    if (!x || !y || !z)
        return FinishWith("Voxel size was not applied; the dimensions must be numbers.");

    ProjectIO::Project project = ProjectIO::OpenProject(projectFile);
    project.SetVoxelSize({*x, *y, *z});
    Reply("Voxel size set to (" + parts[0] + ", " + parts[1] + ", " + parts[2] + ").");
    project.Close();
    Finish();
    cards.RefreshProjectTreeView();
}

template <>
void ImportShaderSettingsCommand::Execute(const char* payload, size_t size)
{
    // The path is copied out of the payload at once, on the listener's thread, while the rest runs
    // in a later frame. The schemes are looked up there, since another project may be open by
    // then.
    OnFrameThread([this, path = GetText(payload, size)] {
        RenderSchemes* schemes = GetOpenSchemes(*m_core);
        if (!schemes)
            return FinishWith("Cannot import shader settings because no project is open.");
        boost::system::error_code error;
        // Leaves out folders, and also pipes, on which reading could hold up the frame.
        if (!fs::is_regular_file(path, error))
            return FinishWith("Could not open shader settings JSON file at " + Quoted(path) + ".");

        const std::optional<std::string> text = ReadSettingsFile(path);
        // A file that cannot be read and one that does not parse both end as an empty optional,
        // with one reply for both. The schemes are not touched until the whole file has been
        // understood.
        const std::optional<Json::Value> settings = text ? ParseSettings(*text) : std::nullopt;
        if (!settings)
            return FinishWith("The file at " + Quoted(path) + " holds no shader settings.");
        schemes->Deserialize(*settings);
        FinishWith("Loaded shader settings from " + Quoted(path) + ".");
    });
}

template <>
void ExportShaderSettingsCommand::Execute(const char* payload, size_t size)
{
    OnFrameThread([this, path = GetText(payload, size)] {
        const RenderSchemes* schemes = GetOpenSchemes(*m_core);
        if (!schemes)
            return FinishWith("Cannot export shader settings because no project is open.");
        // The JSON is complete before the file is opened, and it is written in the form that the
        // import reads back.
        if (!WriteSettingsFile(path, WriteJson(schemes->Serialize())))
            return FinishWith("Could not open file " + Quoted(path) + " for writing.");
        FinishWith("Exported shader settings to " + Quoted(path) + ".");
    });
}
