#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

/// The requests of the BossDB web service. Each waits for its answer.
namespace BossDB
{
/// The names, percent-encoded and each followed by a slash.
std::string MakePath(std::initializer_list<std::string> names);

/// The object at a path below the service's address; an empty one, and a line in the log, if there is none.
Json::Value GetDocument(const std::string& path);

/// A member of a document, or the fallback if it is missing or of another type.
template <class T>
T GetMember(const Json::Value& document, const char* name, T fallback = {})
{
    return document.isObject() && document[name].is<T>() ? document[name].as<T>() : fallback;
}
std::vector<std::string> GetNames(const Json::Value& document, const char* member);

/// The decompressed voxels of a cutout of that many bytes, or nothing if the service wants it in smaller pieces.
/// Throws if it is refused, is damaged, or still fails after a few attempts.
std::optional<std::vector<uint8_t>> GetCutout(const std::string& path, size_t byteCount);
} // namespace BossDB
