#include "datalibraries/storage/libraryfiles.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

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
    if (Json::Reader reader; !reader.parse(*text, document, false))
        throw std::runtime_error(reader.getFormattedErrorMessages());
    return document;
}
} // namespace

fs::path Locate(const fs::path& name)
{
    return ZR::FileSystem::GetAbsolutePath(name, ZR::Location::ProgramData);
}

bool ReadJson(const fs::path& file, const char* title, const std::function<void(const Json::Value&)>& read)
{
    try
    {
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

bool WriteJson(const fs::path& file, const Json::Value& document)
{
    return ZR::ReplaceFile(file, ToText(document));
}

std::string ToText(const Json::Value& document)
{
    Json::StreamWriterBuilder style;
    style["indentation"] = "   ";
    style["emitUTF8"] = true;
    return Json::writeString(style, document) + '\n';
}

void SetAside(const fs::path& file)
{
    const std::string name = file.string() + ".damaged";
    fs::path target = name;
    for (int number = 2; Exists(target); ++number)
        target = name + std::to_string(number);
    if (Exists(file) && Move(file, target))
        Print(LogWarning, "The damaged file is kept as %s", target.c_str());
}

bool Move(const fs::path& from, const fs::path& to)
{
    boost::system::error_code error;
    if (Exists(to))
        error = make_error_code(boost::system::errc::file_exists);
    else
        fs::rename(from, to, error);

    if (error)
        QZERROR("Cannot rename %s to %s: %s", from.c_str(), to.c_str(), error.message().c_str());
    return !error;
}

bool Exists(const fs::path& path)
{
    boost::system::error_code ignored;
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
