#include "datalibraries/cards/carddatabase.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

#include <leveldb/db.h>

namespace
{
std::string MakeKey(const std::string& project, const std::string& name) { return project + "::" + name; }

CardRecord Decode(const leveldb::Slice& bytes)
{
    CardRecord card;
    ReadCardRecord(ZR::FileHandle::ViewOf({bytes.data(), bytes.size()}), card);
    return card;
}
} // namespace

CardDatabase::CardDatabase()
{
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("cards", ZR::Location::LocalAppData);
    boost::system::error_code reportedByOpen;
    fs::create_directories(folder, reportedByOpen);

    leveldb::Options options;
    options.create_if_missing = true;
    options.compression = leveldb::kSnappyCompression;
    leveldb::DB* db = nullptr;
    if (const leveldb::Status status = leveldb::DB::Open(options, folder.string(), &db); !status.ok())
        Print(LogWarning, "Cannot open the cards: %s", status.ToString().c_str());
    m_db.reset(db);
}

CardDatabase::~CardDatabase() = default;

bool CardDatabase::Put(const std::string& project, const std::string& name, const CardRecord& card)
{
    if (!m_db)
        return false;

    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    WriteCardRecord(file, card);
    leveldb::WriteOptions durable;
    durable.sync = true;
    return m_db->Put(durable, MakeKey(project, name), {file.GetView().data(), file.GetView().size()}).ok();
}

CardRecord CardDatabase::Get(const std::string& project, const std::string& name) const
{
    std::string bytes;
    return m_db && m_db->Get({}, MakeKey(project, name), &bytes).ok() ? Decode(bytes) : CardRecord();
}

ProjectCards CardDatabase::GetAll(const std::string& project) const
{
    ProjectCards cards;
    if (!m_db)
        return cards;

    const std::string prefix = MakeKey(project, "");
    const std::unique_ptr<leveldb::Iterator> entry(m_db->NewIterator({}));
    for (entry->Seek(prefix); entry->Valid() && entry->key().starts_with(prefix); entry->Next())
    {
        const std::string key = entry->key().ToString();
        cards[key.substr(key.rfind(':') + 1)] = Decode(entry->value());
    }
    return cards;
}

bool CardDatabase::Delete(const std::string& project, const std::string& name)
{
    return m_db && m_db->Delete({}, MakeKey(project, name)).ok();
}
