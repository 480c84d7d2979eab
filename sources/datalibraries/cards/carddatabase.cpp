/*
 * Keeps cards in a LevelDB database, one entry for each, with the binary form of `WriteCardRecord`
 * as the value. The constructor settles whether there is a database at all, and the other methods
 * test `m_db` before they use it. Failures that LevelDB reports come back as false, a default card
 * or a shorter list, while what `Decode` throws passes through to the caller.
 */
#include "datalibraries/cards/carddatabase.h"

#include "projectfileio/projectpaths.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrleveldb/checkedleveldb.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <leveldb/db.h>

namespace
{
// An empty card name gives the prefix that `GetAll` searches by: "Brain::" matches "Brain::c1" but
// not "Brain2::c1".
std::string MakeKey(const std::string& project, const std::string& name) { return project + "::" + name; }

// Works on a view of the bytes. A slice from an iterator holds only until the iterator moves, so
// `GetAll` decodes each entry before it steps on.
CardRecord Decode(const leveldb::Slice& bytes)
{
    CardRecord card;
    ReadCardRecord(ZR::FileHandle::ViewOf({bytes.data(), bytes.size()}), card);
    return card;
}

void ReportUnreadable(const leveldb::Status& status)
{
    Print(LogError, "Some cards cannot be read: %s", status.ToString().c_str());
}

/// Replaces the damaged database, which is kept where `damaged` says, by an empty one, and says so.
void StartAfresh(const fs::path& folder, const leveldb::Options& options, const ZR::CheckedOpening& damaged,
                 ZR::LevelDBHandle& handle)
{
    // The damaged files have been moved away by now, so the same folder can take a new database.
    const leveldb::Status status = ZR::OpenLevelDB(folder, options, true, handle);
    const std::string fresh = status.ok() ? "new cards start from none" : "no card can be stored: " + status.ToString();
    Print(LogError, "The cards in %s are damaged (%s); they are kept as %s, and %s.", folder.c_str(),
          damaged.status.ToString().c_str(), damaged.aside.c_str(), fresh.c_str());
}
} // namespace

CardDatabase::CardDatabase()
{
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("cards", ZR::Location::LocalAppData);
    // Taking the error code keeps this from throwing; a folder that cannot be made shows up as a
    // failed opening below.
    boost::system::error_code reportedByOpen;
    fs::create_directories(folder, reportedByOpen);

    leveldb::Options options;
    options.compression = leveldb::kSnappyCompression;
    const ZR::CheckedOpening opening =
        ZR::OpenCheckedLevelDB(folder, options, true, ProjectIO::ProjectPaths::SetAside(folder), m_db);
    // Only a database that has been moved aside may be replaced. With `aside` empty the damaged
    // files are still in place, and no fresh database is started over them.
    if (opening.IsDamaged() && !opening.aside.empty())
    {
        m_setAside = opening.aside;
        StartAfresh(folder, options, opening, m_db);
        m_notices.push_back(ZR::Format("Your cards were damaged, so Tevoran has set them aside in the folder \"%s\" "
                                       "and started with no cards. The cards saved before are in that folder.",
                                       m_setAside.c_str()));
    }
    else if (!opening.status.ok())
        Print(LogWarning, "Cannot open the cards: %s", opening.status.ToString().c_str());
    else if (opening.cut)
    {
        Print(LogWarning, "%s.",
              ZR::DescribeCut(*opening.cut, {"card", "cards", "stored in " + folder.string()}).c_str());
        m_notices.push_back(
            ZR::DescribeCut(*opening.cut, {"card", "cards", "that Tevoran was storing when it stopped"}) + '.');
    }
}

CardDatabase::~CardDatabase() = default;

bool CardDatabase::Put(const std::string& project, const std::string& name, const CardRecord& card)
{
    if (!m_db)
        return false;

    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    WriteCardRecord(file, card);
    leveldb::WriteOptions durable;
    // Otherwise LevelDB returns once the operating system has the write, which a power cut can
    // still lose.
    durable.sync = true;
    return m_db->Put(durable, MakeKey(project, name), {file.GetView().data(), file.GetView().size()}).ok();
}

CardRecord CardDatabase::Get(const std::string& project, const std::string& name) const
{
    if (!m_db)
        return {};
    std::string bytes;
    const leveldb::Status status = m_db->Get(ZR::VerifiedReads(), MakeKey(project, name), &bytes);
    // A missing card is an ordinary answer and is not logged; any other failure is logged, and the
    // caller gets a default card for both.
    if (!status.ok() && !status.IsNotFound())
        ReportUnreadable(status);
    return status.ok() ? Decode(bytes) : CardRecord();
}

ProjectCards CardDatabase::GetAll(const std::string& project) const
{
    ProjectCards cards;
    if (!m_db)
        return cards;

    const std::string prefix = MakeKey(project, "");
    const std::unique_ptr<leveldb::Iterator> entry(m_db->NewIterator(ZR::VerifiedReads()));
    // LevelDB keeps keys in byte order, so the cards that share the prefix lie together: `Seek`
    // finds the first, and the first key without the prefix ends the loop.
    for (entry->Seek(prefix); entry->Valid() && entry->key().starts_with(prefix); entry->Next())
    {
        // The card's name is what follows the last colon: in "Brain::c1" that colon is at 6, and
        // the name starts at 7.
        const std::string key = entry->key().ToString();
        cards[key.substr(key.rfind(':') + 1)] = Decode(entry->value());
    }
    // `Valid` turns false at the end and on a read error alike; only the status tells them apart.
    // Cards read before the error are still returned.
    if (!entry->status().ok())
        ReportUnreadable(entry->status());
    return cards;
}

bool CardDatabase::Delete(const std::string& project, const std::string& name)
{
    // LevelDB reports success for a key that is not there, so false means no database or a failed
    // write.
    return m_db && m_db->Delete({}, MakeKey(project, name)).ok();
}
