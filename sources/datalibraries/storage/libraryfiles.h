#pragma once

#include "platform/fs.h"

#include <functional>
#include <string>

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

/// Hands the document to `read`. If it does not parse, or `read` meets a value of the wrong type, this warns "Failed
/// to parse <title>: ...", sets the file aside and returns false.
bool ReadJson(const fs::path& file, const char* title, const std::function<void(const Json::Value&)>& read);
/// A failure is logged.
bool WriteJson(const fs::path& file, const Json::Value& document);
/// Indented, with the bytes of every string unchanged.
std::string ToText(const Json::Value& document);

/// Renames it to "<file>.damaged", numbered if that is taken.
void SetAside(const fs::path& file);

/// Refuses a target that exists. A failure is logged.
bool Move(const fs::path& from, const fs::path& to);

/// These never throw.
bool Exists(const fs::path& path);
bool IsFile(const fs::path& path);
bool IsFolder(const fs::path& path);
} // namespace LibraryFiles
