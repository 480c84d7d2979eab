#pragma once

#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/storage/recordlist.h"

/// A library folder that holds one file for each script, named after it.
struct ScriptFolder
{
    /// The absolute path; nothing, with a log line, for a name that leads out of the folder.
    std::optional<fs::path> FileOf(const std::string& name) const
    {
        const std::optional<fs::path> file = LibraryFiles::Confine(folder, PathOf(name) + extension);
        return file ? LibraryFiles::Locate(*file) : file;
    }

    /// As records hold it, without the extension.
    std::string PathOf(const std::string& name) const { return folder + ('/' + name); }

    /// A record for each script file, in the order of their names.
    template <class Record>
    std::vector<Record> Discover() const
    {
        std::vector<Record> records;
        const std::string pattern = std::string("*") + extension;
        for (const std::string& file : LibraryFiles::List(LibraryFiles::Locate(folder), pattern.c_str()))
        {
            Record& record = records.emplace_back();
            record.name = fs::path(file).stem().string();
            record.path = PathOf(record.name);
        }
        return records;
    }

    /// Takes the script off the list and deletes its file; false if it was not listed.
    template <class Record>
    bool Remove(RecordList<Record>& records, const std::string& name) const
    {
        if (!records.Remove(name))
            return false;
        if (const std::optional<fs::path> file = FileOf(name))
            LibraryFiles::Delete(*file);
        return true;
    }

    const char* folder;
    const char* extension;
};
