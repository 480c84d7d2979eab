#pragma once

#include "platform/fs.h"
#include "projectfileio/storage/scramblekey.h"

#include <functional>
#include <optional>
#include <string>

namespace leveldb
{
class Iterator;
}

namespace ProjectIO
{
/// Writes all that the iterator sees into a snapshot file, durably. Throws if any of it is not there afterwards.
void WriteSnapshot(const fs::path& path, leveldb::Iterator& entries, const std::optional<ScrambleKey>& key);

/// Hands every entry to `visit`. False, perhaps after some entries, if the file is missing, is damaged or was
/// scrambled with another key. What `visit` throws is passed on.
bool ReadSnapshot(const fs::path& path, const std::optional<ScrambleKey>& key,
                  const std::function<void(const std::string& key, const std::string& value)>& visit);
} // namespace ProjectIO
