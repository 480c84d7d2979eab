#include "zrframework/zrleveldb/checkedleveldb.h"

#include "platform/files.h"
#include "zrframework/zrleveldb/foldercheck.h"
#include "zrframework/zrstrings.h"

#include <boost/filesystem/operations.hpp>
#include <leveldb/db.h>
#include <leveldb/env.h>

#include <utility>

namespace ZR
{
namespace
{
leveldb::Env& EnvOf(const leveldb::Options& options) { return options.env ? *options.env : *leveldb::Env::Default(); }

namespace fs = boost::filesystem;

constexpr const char* k_lockFile = "LOCK";

/// LevelDB's own lock of a folder, held while the folder is checked or moved, so that no other process writes to it
/// meanwhile. LevelDB takes it again when it opens the folder. A LOCK that was not there is made to take it, and is
/// removed again before the folder is moved and when the lock is given up, so that a folder that is not opened stays
/// as it was found.
class FolderLock
{
public:
    FolderLock(leveldb::Env& env, const fs::path& folder)
        : m_env(env),
          m_file(folder / k_lockFile),
          m_isMadeHere(!IsThere(m_file)),
          m_status(env.LockFile(m_file.string(), &m_lock))
    {
    }
    ~FolderLock()
    {
        LeaveAsFound();
        if (m_status.ok())
            m_env.UnlockFile(m_lock);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const leveldb::Status& GetStatus() const { return m_status; }

    /// Removes the LOCK that the lock made, while it is still held.
    void LeaveAsFound()
    {
        boost::system::error_code ignored;
        if (m_status.ok() && std::exchange(m_isMadeHere, false))
            fs::remove(m_file, ignored);
    }

private:
    static bool IsThere(const fs::path& path)
    {
        boost::system::error_code ignored;
        return fs::symlink_status(path, ignored).type() != fs::file_not_found;
    }

    leveldb::Env& m_env;
    const fs::path m_file;
    bool m_isMadeHere;
    leveldb::FileLock* m_lock = nullptr;
    leveldb::Status m_status;
};

/// Reads every record once more through LevelDB, so that what its own reads would find is found on opening and not in
/// the middle of a session.
leveldb::Status ReadEverything(leveldb::DB& handle)
{
    leveldb::ReadOptions options = VerifiedReads();
    options.fill_cache = false;
    const std::unique_ptr<leveldb::Iterator> entry(handle.NewIterator(options));
    for (entry->SeekToFirst(); entry->Valid(); entry->Next())
    {
    }
    return entry->status();
}

/// LevelDB's paranoid recovery refuses a log whose last record runs into zeros, as a power cut leaves it, though the
/// check has found every record before it whole. Recovery without it drops that record and turns the rest into a
/// table; the folder is then opened as any other.
leveldb::Status RecoverCutLog(const fs::path& folder, leveldb::Options options)
{
    options.create_if_missing = false;
    options.paranoid_checks = false;
    leveldb::DB* opened = nullptr;
    const leveldb::Status status = leveldb::DB::Open(options, folder.string(), &opened);
    delete opened;
    return status;
}

/// Whether the folder is a folder of its own. A link is never followed: what it leads to belongs to someone else.
bool IsOwnFolder(const fs::file_status& found) { return found.type() == fs::directory_file; }

/// Whether LevelDB could take the folder's lock, and so whether a process may hold it.
bool IsLockable(const fs::path& folder)
{
    boost::system::error_code ignored;
    return IsOwnFolder(fs::symlink_status(folder, ignored)) && CheckLock(folder).ok();
}

/// Checks a folder that is there before anything in it is opened, under its lock. One that cannot be written to is
/// refused before LevelDB opens it, which would write to its log file before it failed.
leveldb::Status CheckExisting(const fs::path& folder, const leveldb::Options& options, FolderFindings& findings)
{
    boost::system::error_code error;
    const fs::file_status found = fs::symlink_status(folder, error);
    if (found.type() == fs::file_not_found)
        return leveldb::Status::OK();
    if (error)
        return leveldb::Status::IOError(folder.string(), error.message());
    if (!IsOwnFolder(found))
        return leveldb::Status::Corruption("it is not a folder", folder.string());
    if (!Platform::CanWriteInto(folder))
        return leveldb::Status::IOError(folder.string(), "it cannot be written to");
    if (leveldb::Status lockFile = CheckLock(folder); !lockFile.ok())
        return lockFile;

    const FolderLock lock(EnvOf(options), folder);
    return lock.GetStatus().ok() ? CheckFolder(folder, options, findings) : lock.GetStatus();
}

/// Removes a folder where LevelDB did not finish making a database, and that holds nothing but what LevelDB wrote, so
/// that the folder is found as if there were none. One that holds anything else is not LevelDB's to clear: it is kept
/// as found, as a damaged one is.
leveldb::Status ClearUnmade(leveldb::Env& env, const fs::path& folder, const FolderFindings& findings)
{
    if (findings.holdsOthers)
        return leveldb::Status::Corruption("no database was finished in it, and it holds what LevelDB does not write",
                                           folder.string());
    std::vector<std::string> names;
    if (leveldb::Status status = env.GetChildren(folder.string(), &names); !status.ok())
        return status;
    for (const std::string& name : names)
        if (IsLevelDBFile(name))
            if (leveldb::Status status = env.RemoveFile((folder / name).string()); !status.ok())
                return status;
    if (!env.RemoveDir(folder.string()).ok())
        return leveldb::Status::IOError(folder.string(), "no database was finished in it, and it cannot be removed");
    return leveldb::Status::NotFound(folder.string(), "no database was finished in it");
}

/// "1 change" or "2 changes".
std::string Count(uint64_t count, const CutWording& wording)
{
    return std::to_string(count) + ' ' + (count == 1 ? wording.one : wording.many);
}
} // namespace

std::string DescribeCut(const CutChanges& cut, const CutWording& wording)
{
    const char* place = wording.place.c_str();
    const char* many = wording.many.c_str();
    if (cut.lost && cut.mayHaveLostMore)
    {
        const std::string howMany =
            *cut.lost == 0 ? "; how many is not known, and" : ", at least " + std::to_string(*cut.lost) + " of them;";
        return Format("Some %s %s were cut short, as a crash leaves them, and are gone%s the %s before them and the %s "
                      "after them are kept",
                      many, place, howMany.c_str(), many, Count(cut.keptAfter, wording).c_str());
    }
    if (cut.lost)
    {
        const bool one = *cut.lost == 1;
        return Format("%s %s %s cut short, as a crash leaves %s, and %s gone; the %s before %s and the %s after %s "
                      "are kept",
                      Count(*cut.lost, wording).c_str(), place, one ? "was" : "were", one ? "it" : "them",
                      one ? "is" : "are", many, one ? "it" : "them", Count(cut.keptAfter, wording).c_str(),
                      one ? "it" : "them");
    }
    if (cut.logsCut > 1)
        return Format("Some %s %s were cut short in more than one place, as a crash leaves them, and are gone; how "
                      "many is not known, and the other %s are kept",
                      many, place, many);
    if (cut.endsInZeros || cut.endsInForeignRecord)
    {
        const char* zeros = cut.endsInZeros ? ", with zeros in their place" : "";
        return Format("The last %s %s were cut short, as a crash leaves them, and are gone%s; how many is not known, "
                      "and the %s before them are kept",
                      many, place, zeros, many);
    }
    return Format("The last %s %s was cut short, as a crash leaves it, and is gone; the %s before it are kept",
                  wording.one.c_str(), place, many);
}

leveldb::Status OpenLevelDB(const fs::path& folder, leveldb::Options options, bool create, LevelDBHandle& handle)
{
    options.create_if_missing = create;
    options.paranoid_checks = true;
    leveldb::DB* opened = nullptr;
    const leveldb::Status status = leveldb::DB::Open(options, folder.string(), &opened);
    handle.reset(opened);
    return status;
}

leveldb::ReadOptions VerifiedReads()
{
    leveldb::ReadOptions options;
    options.verify_checksums = true;
    return options;
}

bool CheckedOpening::IsDamaged() const { return status.IsCorruption() || status.IsInvalidArgument(); }

CheckedOpening OpenCheckedLevelDB(const fs::path& folder, const leveldb::Options& options, bool create,
                                  const fs::path& aside, LevelDBHandle& handle)
{
    handle.reset();
    CheckedOpening opening;
    FolderFindings findings;
    opening.status = CheckExisting(folder, options, findings);
    opening.unmade = findings.unmade;
    if (opening.status.ok() && findings.unmade && !create)
        opening.status = ClearUnmade(EnvOf(options), folder, findings);
    if (opening.status.ok() && findings.cut)
    {
        opening.status = RecoverCutLog(folder, options);
        if (opening.status.ok())
            opening.cut = findings.cut;
    }
    if (opening.status.ok())
        opening.status = OpenLevelDB(folder, options, create, handle);
    if (opening.status.ok())
        opening.status = ReadEverything(*handle);
    if (!opening.status.ok())
        handle.reset();
    if (opening.IsDamaged() && !aside.empty())
        opening.aside = SetAsideLevelDB(folder, options, aside);
    return opening;
}

fs::path SetAsideLevelDB(const fs::path& folder, const leveldb::Options& options, const fs::path& aside)
{
    boost::system::error_code error;
    if (!IsLockable(folder))
    {
        fs::rename(folder, aside, error);
        return error ? fs::path() : aside;
    }
    FolderLock lock(EnvOf(options), folder);
    lock.LeaveAsFound();
    if (lock.GetStatus().ok())
        fs::rename(folder, aside, error);
    return lock.GetStatus().ok() && !error ? aside : fs::path();
}
} // namespace ZR
