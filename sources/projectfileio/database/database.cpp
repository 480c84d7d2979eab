#include "projectfileio/database/database.h"

#include "platform/files.h"
#include "platform/randomaccessfile.h"
#include "projectfileio/database/snapshot.h"
#include "zrframework/zrleveldb/checkedleveldb.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/helpers/memenv.h>
#include <leveldb/write_batch.h>

#include <stdexcept>

namespace ProjectIO
{
namespace
{
using Handle = ZR::LevelDBHandle;
using ZR::OpenLevelDB;
using ZR::VerifiedReads;

void Check(const leveldb::Status& status, const ProjectPaths& paths)
{
    if (!status.ok())
        throw std::runtime_error("Can not open DB in " + paths.database.string() + " (" + status.ToString() + ")");
}

/// What the user is told of an opening: each is logged as a warning, and kept for `Database::GetNotices`.
class Notices
{
public:
    void Add(std::string notice)
    {
        Print(LogWarning, "%s", notice.c_str());
        m_notices.push_back(std::move(notice));
    }

    std::vector<std::string> Take() { return std::move(m_notices); }

private:
    std::vector<std::string> m_notices;
};

/// Opens the working copy that a crash left behind, and says where its last change was cut short. One that is damaged
/// stays where it is, for the caller to set aside once the database is restored without it.
ZR::CheckedOpening OpenLeftover(const ProjectPaths& paths, const leveldb::Options& options, Handle& handle,
                                Notices& notices)
{
    ZR::CheckedOpening opening = ZR::OpenCheckedLevelDB(paths.database, options, false, {}, handle);
    // A folder in which LevelDB did not finish making the database holds nothing: the snapshot has it all.
    if (opening.IsDamaged() || opening.status.IsNotFound())
        return opening;
    // The cut is recovered in place before the opening may still fail, so it is said whatever follows.
    if (opening.cut)
        notices.Add(ZR::DescribeCut(*opening.cut, {"change", "changes", "in " + paths.database.string()}));
    Check(opening.status, paths);
    return opening;
}

/// Says which changes may be only in the working copy that was set aside: those made after the saved state it is
/// restored from was written, unless no database was finished in it.
void WarnOfSetAsideWorkingCopy(const ProjectPaths& paths, const ZR::CheckedOpening& damaged, const fs::path& aside,
                               const fs::path& saved, Notices& notices)
{
    const std::string restored =
        saved.empty() ? "starts empty" : "is restored from " + ProjectPaths::DescribeSaved(saved);
    if (damaged.unmade)
        notices.Add(ZR::Format("%s holds no finished database, and files that are not the database's; it is kept as "
                               "%s, as it was found, and the project database %s",
                               paths.database.c_str(), aside.c_str(), restored.c_str()));
    else if (saved.empty())
        notices.Add(
            ZR::Format("%s is damaged and is kept as %s; the project database starts empty, and every change to the "
                       "project may be in %s",
                       paths.database.c_str(), aside.c_str(), aside.c_str()));
    else
        notices.Add(ZR::Format(
            "%s is damaged and is kept as %s; the project database is restored from %s, and the changes made "
            "after that may be in %s",
            paths.database.c_str(), aside.c_str(), ProjectPaths::DescribeSaved(saved).c_str(), aside.c_str()));
}

/// Fills the working copy under construction from a snapshot; false, with nothing written, for one that cannot be
/// read. With an empty `snapshot` it holds nothing.
bool FillWorkingCopy(const ProjectPaths& paths, const fs::path& temporary, const fs::path& snapshot,
                     const leveldb::Options& options, const std::optional<ScrambleKey>& key)
{
    fs::remove_all(temporary);
    Handle handle;
    Check(OpenLevelDB(temporary, options, true, handle), paths);
    const bool restored = snapshot.empty() || ReadSnapshot(snapshot, key, [&](const auto& name, const auto& value) {
                              Check(handle->Put({}, name, value), paths);
                          });
    handle.reset();
    if (!restored)
        fs::remove_all(temporary);
    return restored;
}

/// The saved state that the working copy is restored from.
fs::path SavedFile(const ProjectPaths& paths, Database::Source source)
{
    return source == Database::Source::Snapshot ? paths.snapshot
           : source == Database::Source::Backup ? paths.backup
                                                : fs::path();
}

/// Builds the working copy from the snapshot, else the backup, else empty, under another name, so that half of one is
/// never taken for a crash's leftover, and returns what it holds. On failure nothing is left of it.
Database::Source BuildWorkingCopy(const ProjectPaths& paths, const leveldb::Options& options,
                                  const std::optional<ScrambleKey>& key)
{
    const fs::path temporary = ProjectPaths::Temporary(paths.database);
    try
    {
        for (const Database::Source source : {Database::Source::Snapshot, Database::Source::Backup})
            if (const fs::path saved = SavedFile(paths, source);
                fs::exists(saved) && FillWorkingCopy(paths, temporary, saved, options, key))
                return source;
        FillWorkingCopy(paths, temporary, {}, options, key);
        return Database::Source::Nowhere;
    }
    catch (const std::exception&)
    {
        boost::system::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw;
    }
}

/// Puts the working copy that was built in place, on the device first. Where it cannot be, nothing is left of it, and
/// what stands in its place stays as it is.
void PlaceWorkingCopy(const ProjectPaths& paths)
{
    const fs::path temporary = ProjectPaths::Temporary(paths.database);
    for (const fs::directory_entry& file : fs::directory_iterator(temporary))
        Platform::SyncPath(file.path());
    boost::system::error_code error;
    fs::rename(temporary, paths.database, error);
    if (!error)
        return;
    fs::remove_all(temporary, error);
    const bool isTaken = fs::exists(fs::symlink_status(paths.database, error));
    throw std::runtime_error(ZR::Format("Can not open DB in %s: the project database was restored, but cannot be put "
                                        "in its place%s",
                                        paths.database.c_str(), isTaken ? ", where something else stands" : ""));
}

/// Moves a snapshot that could not be read out of the way of the next save, for whatever can still be rescued from
/// it, and says what became of it.
std::string SetAside(const fs::path& snapshot)
{
    const fs::path aside = ProjectPaths::SetAside(snapshot);
    boost::system::error_code error;
    fs::rename(snapshot, aside, error);
    return error ? "is damaged and stays where it is" : "is damaged and is kept as " + aside.string();
}

/// Sets aside the snapshots that are there but could not be read, and warns of them and of a missing one.
void SetAsideUnreadable(const ProjectPaths& paths, Database::Source source, Notices& notices)
{
    if (source != Database::Source::Backup && source != Database::Source::Nowhere)
        return;

    const std::string restored = source == Database::Source::Backup
                                     ? "is restored from " + ProjectPaths::DescribeSaved(paths.backup)
                                     : "starts empty";
    const auto warn = [&](const fs::path& file, const std::string& fate) {
        notices.Add(ZR::Format("%s %s; the project database %s", file.c_str(), fate.c_str(), restored.c_str()));
    };
    if (fs::exists(paths.snapshot))
        warn(paths.snapshot, SetAside(paths.snapshot));
    else if (source == Database::Source::Backup)
        warn(paths.snapshot, "is missing");
    if (source == Database::Source::Nowhere && fs::exists(paths.backup))
        warn(paths.backup, SetAside(paths.backup));
}

void CheckKey(const ProjectPaths& paths, const ScrambleKey& key)
{
    const auto opens = [&](const fs::path& file) { return ReadSnapshot(file, key, [](const auto&, const auto&) {}); };
    if ((fs::exists(paths.snapshot) || fs::exists(paths.backup)) && !opens(paths.snapshot) && !opens(paths.backup))
        throw std::runtime_error("Can not decrypt zip file!");
}

/// Moves the damaged working copy out of the way of the one that was built, and says which changes it may hold.
void SetAsideWorkingCopy(const ProjectPaths& paths, const leveldb::Options& options, const ZR::CheckedOpening& damaged,
                         const fs::path& saved, Notices& notices)
{
    const fs::path aside = ZR::SetAsideLevelDB(paths.database, options, ProjectPaths::SetAside(paths.database));
    if (aside.empty())
    {
        boost::system::error_code ignored;
        fs::remove_all(ProjectPaths::Temporary(paths.database), ignored);
        Check(damaged.status, paths);
    }
    Print(LogError, "%s is damaged (%s); it is kept as %s.", paths.database.c_str(), damaged.status.ToString().c_str(),
          aside.c_str());
    WarnOfSetAsideWorkingCopy(paths, damaged, aside, saved, notices);
}

/// Opens the working copy that is there, or restores one in its place, and says what became of a damaged one.
Database::Source OpenOrRestore(const ProjectPaths& paths, const leveldb::Options& options,
                               const std::optional<ScrambleKey>& key, Handle& handle, Notices& notices)
{
    const ZR::CheckedOpening leftover = fs::exists(fs::symlink_status(paths.database))
                                            ? OpenLeftover(paths, options, handle, notices)
                                            : ZR::CheckedOpening();
    if (handle)
        return Database::Source::WorkingCopy;

    // A damaged working copy stays in place until the database is restored without it, so that a restore that fails
    // leaves it to be found, and said, at the next opening.
    Database::Source source = Database::Source::Nowhere;
    try
    {
        source = BuildWorkingCopy(paths, options, key);
    }
    catch (const std::exception& error)
    {
        if (!leftover.IsDamaged())
            throw;
        throw std::runtime_error(ZR::Format("%s is damaged (%s), and stays where it is, since the project database "
                                            "cannot be restored without it: %s",
                                            paths.database.c_str(), leftover.status.ToString().c_str(), error.what()));
    }
    if (leftover.IsDamaged())
        SetAsideWorkingCopy(paths, options, leftover, SavedFile(paths, source), notices);
    SetAsideUnreadable(paths, source, notices);
    PlaceWorkingCopy(paths);
    Check(OpenLevelDB(paths.database, options, false, handle), paths);
    return source;
}
} // namespace

Database::~Database() { Close(); }

Database::Source Database::Open(const ProjectPaths& paths, const leveldb::Options& options,
                                const std::optional<ScrambleKey>& key)
{
    const std::lock_guard lock(m_fileMutex);
    const Platform::FolderLock folderLock(paths.database.parent_path());
    if (key)
        CheckKey(paths, *key);

    Handle handle;
    Notices notices;
    Source source = Source::WorkingCopy;
    try
    {
        source = OpenOrRestore(paths, options, key, handle, notices);
    }
    catch (const std::exception&)
    {
        // What was set aside or recovered before the refusal is said with it, since it is not found again.
        const std::lock_guard lock(m_stateMutex);
        m_notices = notices.Take();
        throw;
    }

    m_paths = paths;
    m_key = key;
    // One that could not be set aside is not to become the backup.
    m_snapshotIsDamaged = source == Source::Backup && fs::exists(paths.snapshot);
    Attach(std::move(handle));
    {
        const std::lock_guard lock(m_stateMutex);
        m_notices = notices.Take();
    }

    // Snapshots that could not be read are left for rescue until there is something new to save.
    m_changed = source == Source::WorkingCopy || source == Source::Backup;
    return source;
}

void Database::OpenInMemory()
{
    const std::shared_ptr<leveldb::Env> memory(leveldb::NewMemEnv(leveldb::Env::Default()));
    leveldb::Options options;
    options.env = memory.get();
    Handle handle;
    Check(OpenLevelDB("/database", options, true, handle), {});
    Attach({handle.release(), [memory](leveldb::DB* database) { delete database; }});
}

void Database::Attach(std::shared_ptr<leveldb::DB> handle)
{
    {
        const std::lock_guard lock(m_stateMutex);
        m_handle = std::move(handle);
    }
    AddExperiment(k_defaultExperiment);

    std::string stored;
    const bool isStored = Get(k_currentExperimentKey, stored) && stored.size() >= sizeof(int32_t);
    const std::string experiment = isStored ? stored.substr(sizeof(int32_t)) : k_defaultExperiment;
    const std::lock_guard lock(m_stateMutex);
    m_experiment = experiment;
}

bool Database::SaveSnapshot()
{
    const std::lock_guard lock(m_fileMutex);
    const std::shared_ptr<leveldb::DB> handle = GetHandle();
    return handle && SaveSnapshot(*handle);
}

bool Database::SaveSnapshot(leveldb::DB& handle)
{
    if (!m_paths || !m_changed.exchange(false))
        return true;

    const fs::path temporary = ProjectPaths::Temporary(m_paths->snapshot);
    try
    {
        leveldb::ReadOptions options = VerifiedReads();
        options.fill_cache = false;
        WriteSnapshot(temporary, *std::unique_ptr<leveldb::Iterator>(handle.NewIterator(options)), m_key);

        if (fs::exists(m_paths->snapshot) && !m_snapshotIsDamaged)
            fs::rename(m_paths->snapshot, m_paths->backup);
        fs::rename(temporary, m_paths->snapshot);
        Platform::SyncPath(m_paths->snapshot.parent_path());
        m_snapshotIsDamaged = false;
        return true;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "The project database could not be saved, and stays in %s: %s", m_paths->database.c_str(),
              error.what());
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        m_changed = true;
        return false;
    }
}

bool Database::ChangeKey(const std::optional<ScrambleKey>& key)
{
    const std::lock_guard lock(m_fileMutex);
    const std::shared_ptr<leveldb::DB> handle = GetHandle();
    m_key = key;
    m_changed = true;
    if (!handle || !m_paths || !SaveSnapshot(*handle))
        return false;

    boost::system::error_code error;
    fs::remove(m_paths->backup, error);
    return !error;
}

void Database::Close()
{
    const std::lock_guard lock(m_fileMutex);
    std::shared_ptr<leveldb::DB> handle;
    {
        const std::scoped_lock detaching(m_writeMutex, m_stateMutex);
        handle = std::exchange(m_handle, nullptr);
    }
    if (!handle || !m_paths || !SaveSnapshot(*handle))
        return;

    // Renamed first: a working copy that is half deleted must never be opened.
    const Platform::FolderLock folderLock(m_paths->database.parent_path());
    handle.reset();
    const fs::path doomed = ProjectPaths::Temporary(m_paths->database);
    boost::system::error_code ignored;
    fs::remove_all(doomed, ignored);
    fs::rename(m_paths->database, doomed, ignored);
    fs::remove_all(doomed, ignored);
}

bool Database::Get(const std::string& key, std::string& bytes) const
{
    const std::shared_ptr<leveldb::DB> handle = GetHandle();
    if (!handle)
        return false;
    const leveldb::Status status = handle->Get(VerifiedReads(), key, &bytes);
    if (!status.ok() && !status.IsNotFound())
        Print(LogError, "Can not read from the project database: %s", status.ToString().c_str());
    return status.ok();
}

bool Database::Read(const std::string& key, const std::function<void(std::string_view)>& read) const
{
    // LevelDB's get copies the value out; an iterator shows it in place.
    const std::shared_ptr<leveldb::Iterator> entry = NewIterator();
    if (!entry)
        return false;
    entry->Seek(key);
    if (!entry->status().ok())
        Print(LogError, "Can not read from the project database: %s", entry->status().ToString().c_str());
    if (!entry->Valid() || entry->key() != key)
        return false;
    read(std::string_view(entry->value().data(), entry->value().size()));
    return true;
}

bool Database::Write(const DBBatch& batch)
{
    const std::lock_guard lock(m_writeMutex);
    const std::shared_ptr<leveldb::DB> handle = GetHandle();
    if (!handle)
        return false;

    leveldb::WriteBatch changes;
    for (const DBBatch::Change& change : batch.m_changes)
    {
        if (change.kind == DBBatch::Kind::Put)
            changes.Put(change.key, change.bytes);
        else if (change.kind == DBBatch::Kind::Delete)
            changes.Delete(change.key);
        else
        {
            const std::unique_ptr<leveldb::Iterator> entry(handle->NewIterator(VerifiedReads()));
            for (entry->Seek(change.key); entry->Valid() && entry->key().starts_with(change.key); entry->Next())
                changes.Delete(entry->key());
        }
    }

    const leveldb::Status status = handle->Write({}, &changes);
    if (!status.ok())
    {
        Print(LogError, "Can not write to the project database: %s", status.ToString().c_str());
        m_logIsTorn = true;
        return false;
    }

    // Recovery would not read LevelDB's log past the tear of a failed write. Compacting starts a new log.
    if (std::exchange(m_logIsTorn, false))
        handle->CompactRange(nullptr, nullptr);
    m_changed = true;
    return true;
}

std::shared_ptr<leveldb::Iterator> Database::NewIterator() const
{
    const std::shared_ptr<leveldb::DB> handle = GetHandle();
    if (!handle)
        return nullptr;
    return {handle->NewIterator(VerifiedReads()), [handle](leveldb::Iterator* iterator) { delete iterator; }};
}

std::vector<std::string> Database::GetNotices() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_notices;
}

std::string Database::GetExperiment() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_experiment;
}

bool Database::HasExperiment(const std::string& experiment) const
{
    std::string name;
    return Get(k_experimentsPrefix + experiment, name);
}

bool Database::AddExperiment(const std::string& experiment)
{
    if (experiment.empty())
        return false;
    DBBatch batch;
    batch.PutRecord(k_experimentsPrefix + experiment, experiment);
    return HasExperiment(experiment) || Write(batch);
}

bool Database::SetExperiment(const std::string& experiment)
{
    if (!HasExperiment(experiment))
        return false;
    if (experiment == GetExperiment())
        return true;

    // Even on a full disk, what follows must go to the experiment that was named.
    DBBatch batch;
    batch.PutRecord(k_currentExperimentKey, experiment);
    Write(batch);
    const std::lock_guard lock(m_stateMutex);
    m_experiment = experiment;
    return true;
}

bool Database::DeleteExperiment(const std::string& experiment)
{
    if (experiment.empty())
        return false;
    if (experiment == GetExperiment())
        SetExperiment(k_defaultExperiment);

    DBBatch batch;
    batch.DeleteKeysWithPrefix(experiment + "::");
    if (experiment != k_defaultExperiment)
        batch.DeleteKey(k_experimentsPrefix + experiment);
    return Write(batch);
}

std::shared_ptr<leveldb::DB> Database::GetHandle() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_handle;
}
} // namespace ProjectIO
