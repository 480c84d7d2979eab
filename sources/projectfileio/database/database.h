#pragma once

#include "projectfileio/dbaccessor.h"
#include "projectfileio/projectpaths.h"
#include "projectfileio/storage/scramblekey.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace leveldb
{
class DB;
struct Options;
} // namespace leveldb

namespace ProjectIO
{
/// What the copies of a `DBAccessor` share: a LevelDB working copy, which takes every write at once, and the snapshot
/// that carries it between sessions. The working copy is only ever removed when the snapshot holds all of it, so one
/// that is found on opening is the newer of the two. Thread-safe.
class Database
{
public:
    static constexpr const char* k_defaultExperiment = "default";
    static constexpr const char* k_currentExperimentKey = "currentExp";
    static constexpr const char* k_experimentsPrefix = "::dirs::";

    /// Where the contents came from.
    enum class Source
    {
        WorkingCopy,
        Snapshot,
        Backup,
        Nowhere
    };

    ~Database();

    /// Takes the project's lock. Throws, with a text for the user, if another process has it, if the key is wrong or
    /// if the folder cannot be written; what it did before, which is not found again, is then in `GetNotices`.
    Source Open(const ProjectPaths& paths, const leveldb::Options& options, const std::optional<ScrambleKey>& key);
    void OpenInMemory();
    bool IsOpen() const { return GetHandle() != nullptr; }
    /// What the user is to be told of the last `Open`, which has logged each as a warning: a damaged working copy or
    /// snapshot set aside, with where it is kept and what the database is restored from, or a last change that a
    /// crash cut short, also where the opening was then refused. Empty where everything opened whole.
    std::vector<std::string> GetNotices() const;

    /// Writes the snapshot if anything has changed, keeping the previous one as the backup. A failure is logged.
    bool SaveSnapshot();
    /// Writes the snapshot under another key, and removes the backup.
    bool ChangeKey(const std::optional<ScrambleKey>& key);
    /// Saves the snapshot and, if that worked, removes the working copy.
    void Close();

    bool Get(const std::string& key, std::string& bytes) const;
    /// Hands `read` the value where the database holds it, copying nothing. False, without calling it, for an absent
    /// key.
    bool Read(const std::string& key, const std::function<void(std::string_view)>& read) const;
    bool Write(const DBBatch& batch);
    /// Null without a database. It keeps the database alive.
    std::shared_ptr<leveldb::Iterator> NewIterator() const;

    std::string GetExperiment() const;
    bool HasExperiment(const std::string& experiment) const;
    bool AddExperiment(const std::string& experiment);
    bool SetExperiment(const std::string& experiment);
    /// The default experiment is emptied but stays, and takes over from a deleted one that was current.
    bool DeleteExperiment(const std::string& experiment);

private:
    std::shared_ptr<leveldb::DB> GetHandle() const;
    void Attach(std::shared_ptr<leveldb::DB> handle);
    bool SaveSnapshot(leveldb::DB& handle);

    /// Held over opening, saving and closing.
    std::mutex m_fileMutex;
    std::optional<ProjectPaths> m_paths;
    std::optional<ScrambleKey> m_key;
    bool m_snapshotIsDamaged = false;

    std::mutex m_writeMutex;
    bool m_logIsTorn = false;
    std::atomic<bool> m_changed = false;

    mutable std::mutex m_stateMutex;
    std::shared_ptr<leveldb::DB> m_handle;
    std::string m_experiment = k_defaultExperiment;
    std::vector<std::string> m_notices;
};
} // namespace ProjectIO
