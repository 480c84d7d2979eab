#pragma once

#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <map>
#include <string>
#include <string_view>

/// The files of a folder, by name.
inline std::map<std::string, std::string> LoadFolder(const boost::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const boost::filesystem::directory_entry& file : boost::filesystem::directory_iterator(folder))
        files[file.path().filename().string()] = ZR::ReadWholeFile(file.path()).value();
    return files;
}

/// Makes the folder hold exactly those files.
inline void SaveFolder(const boost::filesystem::path& folder, const std::map<std::string, std::string>& files)
{
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files)
        std::ofstream((folder / name).string(), std::ios::binary) << bytes;
}

/// The name of the folder's file that begins or ends so.
inline std::string FindFile(const std::map<std::string, std::string>& files, std::string_view part)
{
    for (const auto& [name, bytes] : files)
        if (name.starts_with(part) || name.ends_with(part))
            return name;
    return {};
}
