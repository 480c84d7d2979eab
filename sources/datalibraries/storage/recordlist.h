#pragma once

#include "datalibraries/storage/libraryfiles.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <string>
#include <vector>

/// Named records in an order of the user's choosing, kept in one binary file. A name stands for the first record that
/// has it. Every change is saved at once; if that fails it throws, and the list is as it was.
template <class Record>
class RecordList
{
public:
    /// `file` is a library path.
    explicit RecordList(const char* file) : m_file(file) {}

    /// Without a file the records are those that `discover` returns, if any is given. A damaged file is logged and set
    /// aside, and leaves the list empty. False if even the folder was missing; it is created.
    bool Reload(const std::function<std::vector<Record>()>& discover = {})
    {
        m_records.clear();
        const fs::path file = LibraryFiles::Locate(m_file);
        if (!LibraryFiles::IsFolder(file.parent_path()))
        {
            LibraryFiles::CreateFolder(file.parent_path());
            return false;
        }

        try
        {
            if (LibraryFiles::IsFile(file))
                ZRSerialisation::Read(LibraryFiles::Open(file), m_records);
            else if (discover)
                Commit(discover());
        }
        catch (const std::exception& error)
        {
            QZERROR("Failed to load %s: %s", m_file, error.what());
            m_records.clear();
            LibraryFiles::SetAside(file);
        }
        return true;
    }

    /// Good until the next change; null if there is none.
    const Record* Find(const std::string& name) const
    {
        const auto found = std::ranges::find(m_records, name, &Record::name);
        return found != m_records.end() ? &*found : nullptr;
    }

    template <class Name>
    std::vector<Name> GetNames() const
    {
        std::vector<Name> names;
        for (const Record& record : m_records)
            names.emplace_back(record.name);
        return names;
    }

    void Append(Record record)
    {
        std::vector<Record> records = m_records;
        records.push_back(std::move(record));
        Commit(std::move(records));
    }

    // These return whether anything changed.

    bool Remove(const std::string& name)
    {
        return Edit(name, [](auto& records, ptrdiff_t index) { records.erase(records.begin() + index); });
    }

    bool Rename(const std::string& name, const std::string& newName)
    {
        return Edit(name, [&](auto& records, ptrdiff_t index) { records[index].name = newName; });
    }

    /// Swaps it with the record `step` places on.
    bool Move(const std::string& name, int step)
    {
        const Record* record = Find(name);
        const ptrdiff_t target = record ? record - m_records.data() + step : -1;
        return target >= 0 && target < std::ssize(m_records) &&
               Edit(name, [&](auto& records, ptrdiff_t index) { std::swap(records[index], records[target]); });
    }

private:
    bool Edit(const std::string& name, const std::function<void(std::vector<Record>&, ptrdiff_t)>& edit)
    {
        const Record* record = Find(name);
        if (!record)
            return false;
        std::vector<Record> records = m_records;
        edit(records, record - m_records.data());
        Commit(std::move(records));
        return true;
    }

    void Commit(std::vector<Record> records)
    {
        LibraryFiles::WriteRecord(LibraryFiles::Locate(m_file), records);
        m_records = std::move(records);
    }

    const char* m_file;
    std::vector<Record> m_records;
};
