#include "zrframework/zrleveldb/checkedleveldb.h"

#include "zrframework/zrleveldb/logcheck.h"

#include <boost/filesystem/operations.hpp>
#include <leveldb/db.h>
#include <leveldb/env.h>

namespace ZR
{
namespace
{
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

leveldb::Status CheckLogs(const boost::filesystem::path& folder, bool& lastChangeCutShort)
{
    const LogCondition logs = InspectLogs(folder);
    lastChangeCutShort = logs == LogCondition::CutShort;
    return logs == LogCondition::Damaged ? leveldb::Status::Corruption("a log, the MANIFEST or CURRENT is damaged")
                                         : leveldb::Status::OK();
}

/// Reads every record, so that a damaged table is found on opening and not in the middle of a session. With the
/// folder open and locked, a table that cannot be read is damaged, whatever LevelDB calls it: a cut one gives a read
/// far beyond its end.
leveldb::Status ReadEverything(leveldb::DB& handle)
{
    leveldb::ReadOptions options = VerifiedReads();
    options.fill_cache = false;
    const std::unique_ptr<leveldb::Iterator> entry(handle.NewIterator(options));
    for (entry->SeekToFirst(); entry->Valid(); entry->Next())
    {
    }
    const leveldb::Status status = entry->status();
    return status.ok() || status.IsCorruption()
               ? status
               : leveldb::Status::Corruption("a table cannot be read", status.ToString());
}

boost::filesystem::path SetAside(leveldb::Env& env, const boost::filesystem::path& folder,
                                 const boost::filesystem::path& aside)
{
    const FolderLock lock(env, folder);
    boost::system::error_code error;
    if (lock.GetStatus().ok())
        boost::filesystem::rename(folder, aside, error);
    return lock.GetStatus().ok() && !error ? aside : boost::filesystem::path();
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
    leveldb::Env& env = options.env ? *options.env : *leveldb::Env::Default();
    boost::system::error_code ignored;
    if (boost::filesystem::exists(folder, ignored))
    {
        const FolderLock lock(env, folder);
        opening.status = lock.GetStatus();
        if (!opening.status.ok())
            return opening;
        opening.status = CheckLogs(folder, opening.lastChangeCutShort);
    }
    if (opening.status.ok())
        opening.status = OpenLevelDB(folder, options, create, handle);
    if (opening.status.ok())
        opening.status = ReadEverything(*handle);
    if (opening.IsDamaged())
    {
        handle.reset();
        opening.aside = SetAside(env, folder, aside);
    }
    return opening;
}
} // namespace ZR
