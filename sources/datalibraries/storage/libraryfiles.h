#pragma once

#include "platform/fs.h"
#include "zrframework/zrserialisation.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

/// How the libraries keep their files (docs/libraries.md). A file is replaced whole or not at all, and one that cannot
/// be understood is moved aside, never overwritten.
namespace LibraryFiles
{
/// The absolute path of a name in the folder that holds all libraries.
fs::path Locate(const fs::path& name);

/// The library path, such as "narration/Talks/Heart.qzn", of something inside the library folder `root`. `path` may be
/// absolute and may have backslashes. Nothing, with a log line, if it is `root` itself or leads outside.
std::optional<fs::path> Confine(const fs::path& root, const fs::path& path);

/// The sorted names in a folder; none if it is missing.
std::vector<std::string> List(const fs::path& folder, const char* pattern = "*");

/// A handle that is not valid if there is no such file.
ZR::FileHandle Open(const fs::path& file);

/// Throws if the file could not be replaced.
void Write(const fs::path& file, const std::function<void(ZR::FileHandle&)>& write);

template <class Record>
void WriteRecord(const fs::path& file, const Record& record)
{
    Write(file, [&](ZR::FileHandle& handle) { ZRSerialisation::Write(handle, record); });
}

/// Hands the document to `read`. If it does not parse, or `read` meets a value of the wrong type, this warns "Failed
/// to parse <title>: ...", sets the file aside and returns false.
bool ReadJson(const fs::path& file, const char* title, const std::function<void(const Json::Value&)>& read);
/// A failure is logged.
bool WriteJson(const fs::path& file, const Json::Value& document);
/// Indented, with the bytes of every string unchanged.
std::string ToText(const Json::Value& document);

/// Renames it with the suffix, and a number if that name is taken.
void SetAside(const fs::path& file, const char* suffix = ".damaged");

// These log a failure and return false.

/// Refuses a target that exists.
bool Move(const fs::path& from, const fs::path& to);
/// Replaces a target that exists.
bool Copy(const fs::path& from, const fs::path& to);
/// With its parents.
bool CreateFolder(const fs::path& folder);
/// A file or a tree; true also if there was none.
bool Delete(const fs::path& path);

// These never throw.

bool Exists(const fs::path& path);
bool IsFile(const fs::path& path);
bool IsFolder(const fs::path& path);
} // namespace LibraryFiles
