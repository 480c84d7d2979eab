#include "zrframework/zrleveldb/checkedleveldb.h"

#include "zrframework/zrleveldb/foldercheck.h"

#include <boost/filesystem/operations.hpp>
#include <leveldb/db.h>
#include <leveldb/env.h>

namespace ZR
{
namespace
{
leveldb::Env& EnvOf(const leveldb::Options& options) { return options.env ? *options.env : *leveldb::Env::Default(); }

/// LevelDB's own lock of a folder, held while the folder is checked or moved, so that no other process writes to it
/// meanwhile. LevelDB takes it again when it opens the folder.
class FolderLock
{
public:
    FolderLock(leveldb::Env& env, const boost::filesystem::path& folder)
        : m_env(env), m_status(env.LockFile((folder / "LOCK").string(), &m_lock))
    {
    }
    ~FolderLock()
    {
        if (m_status.ok())
            m_env.UnlockFile(m_lock);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const leveldb::Status& GetStatus() const { return m_status; }

private:
    leveldb::Env& m_env;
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
leveldb::Status RecoverCutLog(const boost::filesystem::path& folder, leveldb::Options options)
{
    options.create_if_missing = false;
    options.paranoid_checks = false;
    leveldb::DB* opened = nullptr;
    const leveldb::Status status = leveldb::DB::Open(options, folder.string(), &opened);
    delete opened;
    return status;
}

/// Whether the folder is a folder of its own. A link is never followed: what it leads to belongs to someone else.
bool IsOwnFolder(const boost::filesystem::file_status& found)
{
    return found.type() == boost::filesystem::directory_file;
}

/// Moves the folder to `aside` under its lock, and returns where it is now, or nothing where it could not be moved.
/// Anything else that stands in its place, a link or a file of any kind, is moved as it is: no process holds it as
/// LevelDB's folder.
boost::filesystem::path SetAside(leveldb::Env& env, const boost::filesystem::path& folder,
                                 const boost::filesystem::path& aside)
{
    boost::system::error_code error;
    if (!IsOwnFolder(boost::filesystem::symlink_status(folder, error)))
    {
        boost::filesystem::rename(folder, aside, error);
        return error ? boost::filesystem::path() : aside;
    }
    const FolderLock lock(env, folder);
    if (lock.GetStatus().ok())
        boost::filesystem::rename(folder, aside, error);
    return lock.GetStatus().ok() && !error ? aside : boost::filesystem::path();
}

/// Checks a folder that is there before anything in it is opened, under its lock.
leveldb::Status CheckExisting(const boost::filesystem::path& folder, const leveldb::Options& options,
                              bool& lastChangeCutShort)
{
    boost::system::error_code error;
    const boost::filesystem::file_status found = boost::filesystem::symlink_status(folder, error);
    if (error)
        return leveldb::Status::IOError(folder.string(), error.message());
    if (!boost::filesystem::exists(found))
        return leveldb::Status::OK();
    if (!IsOwnFolder(found))
        return leveldb::Status::Corruption("it is not a folder", folder.string());

    const FolderLock lock(EnvOf(options), folder);
    return lock.GetStatus().ok() ? CheckFolder(folder, options, lastChangeCutShort) : lock.GetStatus();
}
} // namespace

leveldb::Status OpenLevelDB(const boost::filesystem::path& folder, leveldb::Options options, bool create,
                            LevelDBHandle& handle)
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

CheckedOpening OpenCheckedLevelDB(const boost::filesystem::path& folder, const leveldb::Options& options, bool create,
                                  const boost::filesystem::path& aside, LevelDBHandle& handle)
{
    handle.reset();
    CheckedOpening opening;
    opening.status = CheckExisting(folder, options, opening.lastChangeCutShort);
    if (opening.status.ok() && opening.lastChangeCutShort)
        opening.status = RecoverCutLog(folder, options);
    if (opening.status.ok())
        opening.status = OpenLevelDB(folder, options, create, handle);
    if (opening.status.ok())
        opening.status = ReadEverything(*handle);
    if (!opening.status.ok())
        handle.reset();
    if (opening.IsDamaged())
        opening.aside = SetAside(EnvOf(options), folder, aside);
    return opening;
}
} // namespace ZR
