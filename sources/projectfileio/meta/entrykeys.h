#pragma once

#include "projectfileio/dbaccessor.h"

namespace ProjectIO
{
/// Names the experiment outright, so that it does not matter which one another thread makes current meanwhile.
inline std::string EntryKey(const std::string& experiment, std::string_view name)
{
    return (experiment + "::").append(name);
}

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

/// Adds to the batch a copy of every entry under `from`, with `to` in the place of that prefix.
inline void CopyEntries(const DBAccessor& source, const std::string& from, const std::string& to, DBBatch& batch)
{
    for (DBIterator entry(source, from); entry.Valid(); entry.Next())
        batch.PutRaw(to + entry.GetKey().substr(from.size()), std::string(entry.GetValue()));
}
} // namespace ProjectIO
