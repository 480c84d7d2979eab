/*
 * Gives the libraries their file operations: turning names into absolute paths, keeping paths
 * inside a library folder, and replacing, moving and deleting files. `Write`, `WriteJson` and
 * `Copy` all go through `ZR::ReplaceFile`. Most failures end as a log line and a false result, but
 * `Write` throws.
 */
#include "datalibraries/storage/libraryfiles.h"

#include "online/http/urlresponse.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <algorithm>
#include <stdexcept>

namespace LibraryFiles
{
namespace
{
Json::Value ParseFile(const fs::path& file)
{
    const std::optional<std::string> text = ZR::ReadWholeFile(file);
    if (!text)
        throw std::runtime_error("The file cannot be read.");

    Json::Value document;
    if (std::string errors; !WebUtils::ParseJson(*text, document, &errors))
        throw std::runtime_error(errors);
    return document;
}

bool Check(const boost::system::error_code& error, const char* verb, const fs::path& path)
{
    // An error code converts to true when it holds an error, so the result is the reverse of it.
    if (error)
        QZERROR("Cannot %s %s: %s", verb, path.c_str(), error.message().c_str());
    return !error;
}
} // namespace

fs::path Locate(const fs::path& name) { return ZR::FileSystem::GetAbsolutePath(name, ZR::Location::ProgramData); }

std::optional<fs::path> Confine(const fs::path& root, const fs::path& path)
{
    // With the libraries in "/data", "/data/presentation/Tour.qzp" becomes
    // "presentation/Tour.qzp". An absolute path elsewhere gets no such prefix and is refused
    // below.
    std::string text = (path.is_absolute() ? path.lexically_relative(Locate(root).parent_path()) : path).string();
    std::ranges::replace(text, '\\', '/');

    // The slash keeps out the root itself and neighbours such as "presentation2/Tour.qzp". The
    // prefix alone does not stop "presentation/../x", so the rest still goes through
    // `ConfineToFolder`.
    const std::string prefix = root.string() + '/';
    const auto inside = text.starts_with(prefix) ? ZR::ConfineToFolder(root, text.substr(prefix.size())) : std::nullopt;
    if (!inside)
        QZERROR("\"%s\" is not inside the library folder \"%s\".", path.c_str(), root.c_str());
    return inside;
}

std::vector<std::string> List(const fs::path& folder, const char* pattern)
{
    std::vector<std::string> names;
    if (IsFolder(folder))
        ZR::FileSystem::GetFileList((folder / pattern).string(), names);
    return names;
}

ZR::FileHandle Open(const fs::path& file)
{
    return IsFile(file) ? ZR::FileSystem::OpenFile(file, ZR::IFile::FILE_READ, ZR::Location::WorkingDir)
                        : ZR::FileHandle();
}

void Write(const fs::path& file, const std::function<void(ZR::FileHandle&)>& write)
{
    // `ReplaceFile` wants a verdict from its callback, but `write` returns nothing and reports
    // failure by throwing.
    const auto fill = [&](ZR::FileHandle& handle) {
        write(handle);
        return true;
    };
    if (!ZR::ReplaceFile(file, fill))
        throw std::runtime_error("IO Error. Failed to write " + file.string());
}

bool ReadJson(const fs::path& file, const char* title, const std::function<void(const Json::Value&)>& read)
{
    try
    {
        // Parsing and reading share the block, so an exception from either sets the file aside.
        // Whatever `read` had already stored in the caller's objects is not undone.
        read(ParseFile(file));
        return true;
    }
    catch (const std::exception& error)
    {
        QZWARNING("Failed to parse %s: %s", title, error.what());
        SetAside(file);
        return false;
    }
}

bool WriteJson(const fs::path& file, const Json::Value& document) { return ZR::ReplaceFile(file, ToText(document)); }

std::string ToText(const Json::Value& document)
{
    Json::StreamWriterBuilder style;
    style["indentation"] = "   ";
    style["emitUTF8"] = true;
    return Json::writeString(style, document) + '\n';
}

void SetAside(const fs::path& file, const char* suffix)
{
    const std::string name = file.string() + suffix;
    fs::path target = name;
    // The names tried are "a.json.damaged", "a.json.damaged2", "a.json.damaged3" and so on, each
    // built from the first one.
    for (int number = 2; Exists(target); ++number)
        target = name + std::to_string(number);
    if (Exists(file) && Move(file, target))
        Print(LogWarning, "The file is kept as %s", target.c_str());
}

bool Move(const fs::path& from, const fs::path& to)
{
    boost::system::error_code error;
    // Tested beforehand because a rename can silently replace an existing file.
    if (Exists(to))
        error = make_error_code(boost::system::errc::file_exists);
    else
        fs::rename(from, to, error);
    return Check(error, "rename a file to", to);
}

bool Copy(const fs::path& from, const fs::path& to)
{
    // Opened before the replacement starts, so a missing source leaves the target untouched.
    const ZR::FileHandle source = Open(from);
    if (!source.Valid())
        return Check(make_error_code(boost::system::errc::no_such_file_or_directory), "copy", from);
    return ZR::ReplaceFile(to, [&](ZR::FileHandle& target) { return ZR::CopyBytes(source, target, source.GetSize()); });
}

bool CreateFolder(const fs::path& folder)
{
    boost::system::error_code error;
    fs::create_directories(folder, error);
    return Check(error, "create", folder);
}

bool Delete(const fs::path& path)
{
    boost::system::error_code error;
    // Removing something that does not exist is no error here, so success is judged by the error
    // code and not by the number removed.
    fs::remove_all(path, error);
    return Check(error, "delete", path);
}

bool Exists(const fs::path& path)
{
    boost::system::error_code ignored;
    // The link itself is examined, not its target, so a dangling link counts as existing and its
    // name as taken. `IsFile` and `IsFolder` follow links.
    return fs::exists(fs::symlink_status(path, ignored));
}

bool IsFile(const fs::path& path)
{
    boost::system::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool IsFolder(const fs::path& path)
{
    boost::system::error_code ignored;
    return fs::is_directory(path, ignored);
}
} // namespace LibraryFiles
