#pragma once

#include "datalibraries/cards/cardrecord.h"
#include "platform/fs.h"

#include <memory>
#include <string>
#include <vector>

namespace leveldb
{
class DB;
}

/// The user's cards, under the keys "<project>::<card>". Thread-safe. Only one at a time can open the database; to the
/// others it is empty and refuses every change. A damaged database is found on opening, set aside whole for rescue and
/// replaced by an empty one, with an error in the log and the place given by `GetSetAside`; where it cannot be set
/// aside it is not opened. Reads verify the checksums of what they read. Reading a damaged card throws as
/// `ZRSerialisation` does.
class CardDatabase
{
public:
    CardDatabase();
    ~CardDatabase();

    bool IsOpen() const { return m_db != nullptr; }
    /// Where the damaged database found on opening is kept, with the cards saved before; empty if there was none.
    const fs::path& GetSetAside() const { return m_setAside; }
    /// What the user is to be told of the opening: where a damaged database is kept, or that the last card stored was
    /// cut short by a crash and is gone. Empty where the cards opened whole.
    const std::vector<std::string>& GetNotices() const { return m_notices; }

    /// A card that has been put survives a power cut.
    bool Put(const std::string& project, const std::string& name, const CardRecord& card);
    /// A default card if there is none.
    CardRecord Get(const std::string& project, const std::string& name) const;
    ProjectCards GetAll(const std::string& project) const;
    /// True also if there was none.
    bool Delete(const std::string& project, const std::string& name);

private:
    std::unique_ptr<leveldb::DB> m_db;
    fs::path m_setAside;
    std::vector<std::string> m_notices;
};
