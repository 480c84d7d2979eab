#pragma once

#include "zrframework/zrserialisation.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Raster;

namespace Json
{
class Value;
}

namespace leveldb
{
class Iterator;
}

#ifndef SWIG
namespace ZRSerialisation
{
/// A document is stored as a string of its compact text. Text that does not parse leaves what was read up to there.
void Serialise(Serialiser& s, Json::Value& document);
} // namespace ZRSerialisation
#endif

namespace MVD
{
class Loader;
}

namespace ProjectIO
{
#ifndef SWIG
class Database;

template <class T>
std::string EncodeRecord(const T& value)
{
    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(file, value);
    return std::string(file.GetView());
}

/// Throws as `ZRSerialisation` does if the bytes end early.
template <class T>
T DecodeRecord(std::string_view bytes)
{
    T value{};
    ZRSerialisation::Read(ZR::FileHandle::ViewOf(bytes), value);
    return value;
}

/// Changes that `DBAccessor::Write` applies in order, all or none. Keys are complete.
class DBBatch
{
public:
    void PutRaw(std::string key, std::string bytes)
    {
        m_changes.push_back({Kind::Put, std::move(key), std::move(bytes)});
    }
    void DeleteKey(std::string key) { m_changes.push_back({Kind::Delete, std::move(key), {}}); }
    /// Deletes the keys that the database holds before the batch.
    void DeleteKeysWithPrefix(std::string prefix) { m_changes.push_back({Kind::DeletePrefix, std::move(prefix), {}}); }

    template <class T>
    void PutRecord(std::string key, const T& value)
    {
        PutRaw(std::move(key), EncodeRecord(value));
    }

private:
    friend class Database;

    enum class Kind
    {
        Put,
        Delete,
        DeletePrefix
    };

    struct Change
    {
        Kind kind;
        std::string key;
        std::string bytes;
    };

    std::vector<Change> m_changes;
};
#endif

/// A handle of a project's key-value database and its current experiment; copies share both. Thread-safe. A write that
/// has returned true survives a crash of the process.
///
/// A `key` is complete and used as it stands. A `name` is an entry of the current experiment, whose key is
/// `ScopedKey(name)`. Without a database, as at first and after the project has gone, every key is absent and every
/// write fails. A getter gives its fallback for an absent key, and throws as `ZRSerialisation` does for a damaged
/// value.
class DBAccessor
{
public:
    DBAccessor();

    /// The registered experiments, in byte order.
    std::vector<std::string> GetDirectories();

#ifndef SWIG
    /// A handle is never empty, so a move is a copy.
    DBAccessor(const DBAccessor&) = default;
    DBAccessor& operator=(const DBAccessor&) = default;

    /// An empty database of no project, which lives in memory as long as its handles do.
    static DBAccessor CreateInMemory();

    bool HasDatabase() const;

    /// The current experiment.
    std::string GetExperimentPrefix() const;
    /// The same, as the database has it stored.
    std::string GetCurrentExperiment() const;
    /// "<current experiment>::<name>"
    std::string ScopedKey(std::string_view name) const;

    bool HasExperiment(const std::string& experiment) const;
    bool AddExperiment(const std::string& experiment);
    /// False, changing nothing, if it is not registered.
    bool SetExperiment(const std::string& experiment);
    bool DeleteExperiment(const std::string& experiment);

    bool HasKey(const std::string& key) const;
    bool GetRaw(const std::string& key, std::string& bytes) const;
    /// Hands `read` the stored bytes where the database holds them, copying nothing; they are good only during the
    /// call. False, without calling it, for an absent key.
    bool ReadRaw(const std::string& key, const std::function<void(std::string_view)>& read) const;
    bool PutRaw(const std::string& key, std::string_view bytes);
    bool Write(const DBBatch& batch);

    bool Delete(const std::string& name) { return DeleteKey(ScopedKey(name)); }
    bool DeleteWithPrefix(const std::string& name) { return DeleteKeysWithPrefix(ScopedKey(name)); }
    bool DeleteKey(const std::string& key);
    bool DeleteKeysWithPrefix(const std::string& prefix);

    /// For any type that `ZRSerialisation` knows.
    template <class T>
    T GetRecord(const std::string& key, const T& fallback = {}) const
    {
        std::string bytes;
        return GetRaw(key, bytes) ? DecodeRecord<T>(bytes) : fallback;
    }

    template <class T>
    bool PutRecord(const std::string& key, const T& value)
    {
        return PutRaw(key, EncodeRecord(value));
    }

    /// Replaces `records` with the complete keys and values under the prefix, in key order, without the empty values.
    template <class T>
    bool GetRecordsWithPrefix(const std::string& prefix, std::vector<std::pair<std::string, T>>& records) const;

    size_t CountKeysWithPrefix(const std::string& prefix) const;

    int GetInt(const std::string& name, int fallback) const;
    bool PutInt(const std::string& name, int value);

    std::string GetString(const std::string& key, const std::string& fallback = {}) const;
    bool PutString(const std::string& key, const std::string& value);
    float GetFloat(const std::string& key, float fallback) const;
    bool PutFloat(const std::string& key, float value);
    glm::ivec2 GetIVec2(const std::string& key, const glm::ivec2& fallback) const;
    bool PutIVec2(const std::string& key, const glm::ivec2& value);
    glm::vec3 GetVec3(const std::string& key, const glm::vec3& fallback) const;
    bool PutVec3(const std::string& key, const glm::vec3& value);
    glm::mat4 GetMat4(const std::string& key, const glm::mat4& fallback) const;
    bool PutMat4(const std::string& key, const glm::mat4& value);
    std::vector<int> GetIntList(const std::string& key, const std::vector<int>& fallback = {}) const;
    bool PutIntList(const std::string& key, const std::vector<int>& values);
    std::vector<glm::vec4> GetVec4List(const std::string& key, const std::vector<glm::vec4>& fallback = {}) const;
    std::vector<std::string> GetStringList(const std::string& key, const std::vector<std::string>& fallback = {}) const;
    Json::Value GetJson(const std::string& key, const Json::Value& fallback) const;
    bool PutJson(const std::string& key, const Json::Value& document);
    Raster GetRaster(const std::string& key, const Raster& fallback) const;
    bool PutRaster(const std::string& key, const Raster& raster);
    bool GetStringsWithPrefix(const std::string& prefix,
                              std::vector<std::pair<std::string, std::string>>& strings) const;
    glm::ivec4 GetIVec4(const std::string& key, const glm::ivec4& fallback) const;

    /// A multivariate table's record. Reading a damaged one throws as `ZRSerialisation` does.
    bool PutMultivariateData(const std::string& key, const MVD::Loader& table);
    MVD::Loader GetMultivariateData(const std::string& key, const MVD::Loader& fallback) const;
    /// The current experiment's table of that name, or an empty one.
    MVD::Loader LoadMultivariateData(const std::string& name) const;

    /// For the project, which opens and closes it.
    Database& GetDatabase() const { return *m_database; }

private:
    std::shared_ptr<Database> m_database;
#endif
};

#ifndef SWIG
/// Walks the keys that begin with a prefix in byte order, as they were when it was made. For one thread.
class DBIterator
{
public:
    DBIterator(const DBAccessor& accessor, std::string prefix);
    ~DBIterator();

    bool Valid() const;
    void Next();

    /// The complete key.
    std::string GetKey() const;
    bool IsValueEmpty() const { return GetValue().empty(); }
    /// These two copy nothing, and are good until the iterator moves.
    std::string_view GetValue() const;
    ZR::FileHandle GetValueFile() const { return ZR::FileHandle::ViewOf(GetValue()); }

private:
    std::string m_prefix;
    std::shared_ptr<leveldb::Iterator> m_iterator;
};

template <class T>
bool DBAccessor::GetRecordsWithPrefix(const std::string& prefix, std::vector<std::pair<std::string, T>>& records) const
{
    records.clear();
    for (DBIterator entry(*this, prefix); entry.Valid(); entry.Next())
    {
        if (!entry.IsValueEmpty())
            records.emplace_back(entry.GetKey(), DecodeRecord<T>(entry.GetValue()));
    }
    return true;
}
#endif
} // namespace ProjectIO
