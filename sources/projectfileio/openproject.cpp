#include "projectfileio/project.h"

#include "platform/files.h"
#include "platform/randomaccessfile.h"
#include "projectfileio/kinds/imarisproject.h"
#include "projectfileio/kinds/mouselightproject.h"
#include "projectfileio/kinds/standardproject.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <condition_variable>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace ProjectIO
{
namespace
{
constexpr const char* k_cannotBeOpened = " cannot be opened: ";

/// A lock file that this process may not write is looked at read-only: that it cannot be written says nothing of who
/// holds it.
bool IsLockedByAnotherProcess(const fs::path& lockFile)
{
    using Platform::RandomAccessFile;
    for (const RandomAccessFile::Mode mode : {RandomAccessFile::Mode::Update, RandomAccessFile::Mode::Read})
    {
        try
        {
            return RandomAccessFile(lockFile, mode).IsLockedByAnotherProcess();
        }
        catch (const std::system_error&)
        {
        }
    }
    boost::system::error_code ignored;
    return fs::exists(lockFile, ignored);
}

/// Whether the database's working copy, if there is one, and its lock can be written, as LevelDB must to open it. The
/// lock file is not opened: closing it would give up this process's lock on it.
bool CanWriteWorkingCopy(const fs::path& workingCopy)
{
    boost::system::error_code ignored;
    const fs::path lock = workingCopy / "LOCK";
    return !fs::is_directory(workingCopy, ignored) ||
           (Platform::CanWriteInto(workingCopy) && (!fs::exists(lock, ignored) || Platform::CanWrite(lock)));
}

/// The projects that this process has open, by canonical path.
class Registry
{
public:
    /// Never destroyed, since a static object may hold a project to the very end.
    static Registry& GetInstance()
    {
        static Registry& instance = *new Registry;
        return instance;
    }

    /// Merely closing a lock file gives up this process's own lock on it, so the file is only probed while the project
    /// is not open here and cannot become so.
    bool IsOpenAnywhere(const fs::path& path)
    {
        const std::lock_guard lock(m_mutex);
        return m_projects.contains(path) || IsLockedByAnotherProcess(ProjectPaths(path).database / "LOCK");
    }

    /// The project if it is open, else a new one on which `open` has run. One that fails to open is not kept.
    template <class Kind>
    ProjectImplInterfacePtr FindOrOpen(const fs::path& path, const std::function<bool(Kind&)>& open)
    {
        if (ProjectImplInterfacePtr shared = FindOrClaim(path))
            return shared;

        auto project = std::make_unique<Kind>();
        if (!open(*project))
        {
            Release(path);
            return project;
        }

        const ProjectImplInterfacePtr shared(project.release(), [this, path](ProjectImplInterface* closing) {
            delete closing;
            Release(path);
        });
        shared->SetPointer(shared);
        const std::lock_guard lock(m_mutex);
        m_projects[path] = shared;
        m_changed.notify_all();
        return shared;
    }

private:
    /// An entry without a living project belongs to a thread that is opening or closing it, which is waited for.
    ProjectImplInterfacePtr FindOrClaim(const fs::path& path)
    {
        std::unique_lock lock(m_mutex);
        for (;; m_changed.wait(lock))
        {
            const auto [entry, isClaimed] = m_projects.try_emplace(path);
            ProjectImplInterfacePtr shared = entry->second.lock();
            if (isClaimed || shared)
                return shared;
        }
    }

    void Release(const fs::path& path)
    {
        const std::lock_guard lock(m_mutex);
        m_projects.erase(path);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<fs::path, std::weak_ptr<ProjectImplInterface>> m_projects;
};

bool HasExtension(const fs::path& path, std::string_view extension)
{
    return ZR::EqualsIgnoringCase(path.extension().string(), extension);
}

bool IsFile(const fs::path& path)
{
    boost::system::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

fs::path Canonical(const fs::path& path)
{
    boost::system::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? fs::absolute(path) : canonical;
}

Project Invalid(const std::string& reason)
{
    Project project;
    project.GetImplementation()->Fail(reason);
    return project;
}

/// Why a project did not open, where the database's own words for it would say nothing to a user.
std::optional<std::string> FindPlainReason(const fs::path& path)
{
    if (Registry::GetInstance().IsOpenAnywhere(path))
        return "it is open in another Tevoran";
    if (const fs::path workingCopy = ProjectPaths(path).database; !CanWriteWorkingCopy(workingCopy))
        return "the working copy of its database, " + workingCopy.string() + ", cannot be written to";
    if (!Platform::CanWriteInto(path.parent_path()))
        return "its folder, where its database is kept, cannot be written to";
    return std::nullopt;
}

/// The refused project itself, so that what its opening did before the refusal is still said with it.
Project InPlainWords(Project project, const fs::path& path)
{
    if (project.GetStatus() != PS_INVALID)
        return project;
    if (const std::optional<std::string> reason = FindPlainReason(path))
        project.GetImplementation()->Fail(DescribeOpenFailure(path, *reason));
    return project;
}

Project OpenStandard(const fs::path& path, const std::optional<ScrambleKey>& key)
{
    const ProjectImplInterfacePtr project = Registry::GetInstance().FindOrOpen<StandardProject>(
        path, [&](StandardProject& opening) { return opening.Open(path, key); });
    if (project->GetStatus() == PS_INVALID)
        return InPlainWords(project, path);

    const auto* standard = dynamic_cast<const StandardProject*>(project.get());
    if (key && standard && !standard->AcceptsKey(*key))
        return Invalid("Can not decrypt zip file!");
    return project;
}

template <class Kind>
Project OpenForeign(const fs::path& path)
{
    return Registry::GetInstance().FindOrOpen<Kind>(path, [&](Kind& opening) { return opening.Open(path); });
}

Project OpenAnyKind(const fs::path& path, const std::optional<ScrambleKey>& key)
{
    const fs::path file = FindProjectFile(path);
    if (file.empty())
        return OpenMouselight(path);
    const fs::path canonical = Canonical(file);
    return HasExtension(file, ".ims") ? InPlainWords(OpenForeign<ImarisProject>(canonical), canonical)
                                      : OpenStandard(canonical, key);
}
} // namespace

fs::path FindProjectFile(const fs::path& path)
{
    if (IsFile(path))
        return HasExtension(path, ".qzg") || HasExtension(path, ".ims") ? path : fs::path();

    std::vector<fs::path> found;
    boost::system::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
    {
        if (IsFile(*entry) && !FindProjectFile(*entry).empty())
            found.push_back(*entry);
    }

    // The folder's namesake comes first, and converted projects come before Imaris files.
    const fs::path folderName = Canonical(path).filename();
    const auto rank = [&](const fs::path& file) {
        return std::tuple(file.stem() != folderName, HasExtension(file, ".ims"), file);
    };
    return found.empty() ? fs::path() : std::ranges::min(found, {}, rank);
}

std::string DescribeOpenFailure(const fs::path& path, const std::string& reason)
{
    return path.string() + k_cannotBeOpened + reason;
}

std::string GetOpenFailureReason(const std::string& message)
{
    const size_t at = message.find(k_cannotBeOpened);
    return at == std::string::npos ? std::string() : message.substr(at + std::strlen(k_cannotBeOpened));
}

bool IsAProjectFile(fs::path path) { return IsAProjectFile(std::move(path), nullptr); }

bool IsAProjectFile(fs::path path, bool* isImaris)
{
    const fs::path file = FindProjectFile(path);
    if (isImaris)
        *isImaris = HasExtension(file, ".ims");
    return !file.empty();
}

bool WasProjectFileOpened(fs::path path)
{
    const fs::path file = FindProjectFile(path);
    return !file.empty() && Registry::GetInstance().IsOpenAnywhere(Canonical(file));
}

Project CreateProject(fs::path folder, std::string name, bool flat)
{
    if (!ZR::IsPlainFileName(name))
        return Invalid("\"" + name + "\" can not be the name of a project.");

    folder = fs::absolute(flat ? folder : folder / name);
    boost::system::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Invalid("Can not create " + folder.string() + ": " + error.message());

    const fs::path path = Canonical(folder) / (name + ".qzg");
    bool isNew = false;
    const ProjectImplInterfacePtr project =
        Registry::GetInstance().FindOrOpen<StandardProject>(path, [&](StandardProject& creating) {
            isNew = true;
            return creating.Create(path);
        });
    return isNew ? project : Invalid("A project of that name exists already (" + path.string() + ").");
}

Project OpenProject(fs::path path)
{
    Print(LogInfo, "WasProjectFileOpened: %s", WasProjectFileOpened(path) ? "Yes" : "No");
    return OpenAnyKind(path, std::nullopt);
}

Project OpenProjectWithKey(fs::path path, const std::string& key)
{
    return OpenAnyKind(path, ScrambleKey::FromSecret(key));
}

Project OpenMouselight(fs::path path) { return OpenForeign<MouselightProject>(Canonical(path)); }

Project OpenProjectForImportingEncrypted(fs::path path)
{
    const fs::path file = FindProjectFile(path);
    if (!HasExtension(file, ".qzg"))
        return OpenAnyKind(path, std::nullopt);

    const auto project = std::make_shared<StandardProject>();
    project->OpenHeadersOnly(Canonical(file));
    return Project(project);
}
} // namespace ProjectIO
