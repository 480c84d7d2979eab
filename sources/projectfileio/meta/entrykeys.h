#pragma once

#include "projectfileio/dbaccessor.h"
#include "projectfileio/projectkeys.h"

#include <glm/vec3.hpp>

#include <optional>

namespace ProjectIO
{
/// Names the experiment outright, so that it does not matter which one another thread makes current meanwhile.
inline std::string EntryKey(const std::string& experiment, std::string_view name)
{
    return (experiment + "::").append(name);
}

/// The project's voxel size, (1, 1, 1) without a stored one: what positions in the database are measured in.
inline glm::vec3 GetVoxelSize(const DBAccessor& db) { return db.GetVec3(Keys::k_voxelSize, glm::vec3(1.0f)); }

/// The records under a prefix, each with the rest of its key.
template <class T>
std::vector<std::pair<std::string, T>> ListEntries(const DBAccessor& db, const std::string& prefix)
{
    std::vector<std::pair<std::string, T>> entries;
    db.GetRecordsWithPrefix(prefix, entries);
    for (auto& entry : entries)
        entry.first.erase(0, prefix.size());
    return entries;
}

/// A batch that puts in place of each record under `legacyPrefix`, within the current experiment, what
/// `put(batch, rest of its key, record)` adds, and deletes the old records; none where there are no old records.
/// Written in one step, it moves all of them or none.
template <class T, class Put>
std::optional<DBBatch> MoveLegacyEntries(const DBAccessor& db, std::string_view legacyPrefix, Put put)
{
    const std::string prefix = db.ScopedKey(legacyPrefix);
    const auto legacy = ListEntries<T>(db, prefix);
    if (legacy.empty())
        return std::nullopt;

    DBBatch batch;
    for (const auto& [rest, record] : legacy)
        put(batch, rest, record);
    batch.DeleteKeysWithPrefix(prefix);
    return batch;
}

/// Applies the batch, and logs `failure` as an error if it could not be written. True if it was written.
bool WriteOrReport(DBAccessor& db, const DBBatch& batch, const char* failure);

/// Adds to the batch a copy of every entry under `from`, with `to` in the place of that prefix.
inline void CopyEntries(const DBAccessor& source, const std::string& from, const std::string& to, DBBatch& batch)
{
    for (DBIterator entry(source, from); entry.Valid(); entry.Next())
        batch.PutRaw(to + entry.GetKey().substr(from.size()), std::string(entry.GetValue()));
}
} // namespace ProjectIO
