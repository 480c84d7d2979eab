#include "projectfileio/dbaccessor.h"

#include "foundation/voxels/raster.h"
#include "foundation/voxels/rasterserialisation.h"
#include "online/http/urlresponse.h"
#include "projectfileio/database/database.h"

#include <json/json.h>
#include <leveldb/iterator.h>

void ZRSerialisation::Serialise(Serialiser& s, Json::Value& document)
{
    std::string text = s.m_isWriting ? Json::FastWriter().write(document) : "";
    s(text);
    if (s.m_isWriting)
        return;
    // A record that is not JSON, or that nests too deeply to be read, is null.
    WebUtils::ParseJson(text, document);
}

namespace ProjectIO
{
DBAccessor::DBAccessor() : m_database(std::make_shared<Database>()) {}

DBAccessor DBAccessor::CreateInMemory()
{
    DBAccessor accessor;
    accessor.m_database->OpenInMemory();
    return accessor;
}

bool DBAccessor::HasDatabase() const { return m_database->IsOpen(); }

std::vector<std::string> DBAccessor::GetDirectories()
{
    std::vector<std::string> experiments;
    for (DBIterator entry(*this, Database::k_experimentsPrefix); entry.Valid(); entry.Next())
        experiments.push_back(DecodeRecord<std::string>(entry.GetValue()));
    return experiments;
}

std::string DBAccessor::GetExperimentPrefix() const { return m_database->GetExperiment(); }

std::string DBAccessor::GetCurrentExperiment() const
{
    return GetString(Database::k_currentExperimentKey, Database::k_defaultExperiment);
}

std::string DBAccessor::ScopedKey(std::string_view name) const
{
    return GetExperimentPrefix().append("::").append(name);
}

bool DBAccessor::HasExperiment(const std::string& experiment) const { return m_database->HasExperiment(experiment); }

bool DBAccessor::AddExperiment(const std::string& experiment) { return m_database->AddExperiment(experiment); }

bool DBAccessor::SetExperiment(const std::string& experiment) { return m_database->SetExperiment(experiment); }

bool DBAccessor::DeleteExperiment(const std::string& experiment) { return m_database->DeleteExperiment(experiment); }

bool DBAccessor::HasKey(const std::string& key) const
{
    std::string bytes;
    return GetRaw(key, bytes);
}

bool DBAccessor::GetRaw(const std::string& key, std::string& bytes) const { return m_database->Get(key, bytes); }

bool DBAccessor::ReadRaw(const std::string& key, const std::function<void(std::string_view)>& read) const
{
    return m_database->Read(key, read);
}

bool DBAccessor::PutRaw(const std::string& key, std::string_view bytes)
{
    DBBatch batch;
    batch.PutRaw(key, std::string(bytes));
    return Write(batch);
}

bool DBAccessor::Write(const DBBatch& batch) { return m_database->Write(batch); }

bool DBAccessor::DeleteKey(const std::string& key)
{
    DBBatch batch;
    batch.DeleteKey(key);
    return Write(batch);
}

bool DBAccessor::DeleteKeysWithPrefix(const std::string& prefix)
{
    DBBatch batch;
    batch.DeleteKeysWithPrefix(prefix);
    return Write(batch);
}

size_t DBAccessor::CountKeysWithPrefix(const std::string& prefix) const
{
    size_t count = 0;
    for (DBIterator entry(*this, prefix); entry.Valid(); entry.Next())
        ++count;
    return count;
}

int DBAccessor::GetInt(const std::string& name, int fallback) const
{
    std::string bytes;
    return GetRaw(ScopedKey(name), bytes) && bytes.size() >= sizeof(int32_t) ? DecodeRecord<int32_t>(bytes) : fallback;
}

bool DBAccessor::PutInt(const std::string& name, int value) { return PutRecord(ScopedKey(name), value); }

std::string DBAccessor::GetString(const std::string& key, const std::string& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutString(const std::string& key, const std::string& value) { return PutRecord(key, value); }

float DBAccessor::GetFloat(const std::string& key, float fallback) const { return GetRecord(key, fallback); }

bool DBAccessor::PutFloat(const std::string& key, float value) { return PutRecord(key, value); }

glm::ivec2 DBAccessor::GetIVec2(const std::string& key, const glm::ivec2& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutIVec2(const std::string& key, const glm::ivec2& value) { return PutRecord(key, value); }

glm::vec3 DBAccessor::GetVec3(const std::string& key, const glm::vec3& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutVec3(const std::string& key, const glm::vec3& value) { return PutRecord(key, value); }

glm::mat4 DBAccessor::GetMat4(const std::string& key, const glm::mat4& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutMat4(const std::string& key, const glm::mat4& value) { return PutRecord(key, value); }

std::vector<int> DBAccessor::GetIntList(const std::string& key, const std::vector<int>& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutIntList(const std::string& key, const std::vector<int>& values) { return PutRecord(key, values); }

std::vector<glm::vec4> DBAccessor::GetVec4List(const std::string& key, const std::vector<glm::vec4>& fallback) const
{
    return GetRecord(key, fallback);
}

std::vector<std::string> DBAccessor::GetStringList(const std::string& key,
                                                   const std::vector<std::string>& fallback) const
{
    return GetRecord(key, fallback);
}

Json::Value DBAccessor::GetJson(const std::string& key, const Json::Value& fallback) const
{
    return GetRecord(key, fallback);
}

bool DBAccessor::PutJson(const std::string& key, const Json::Value& document) { return PutRecord(key, document); }

Raster DBAccessor::GetRaster(const std::string& key, const Raster& fallback) const { return GetRecord(key, fallback); }

bool DBAccessor::PutRaster(const std::string& key, const Raster& raster) { return PutRecord(key, raster); }

bool DBAccessor::GetStringsWithPrefix(const std::string& prefix,
                                      std::vector<std::pair<std::string, std::string>>& strings) const
{
    return GetRecordsWithPrefix(prefix, strings);
}

DBIterator::DBIterator(const DBAccessor& accessor, std::string prefix)
    : m_prefix(std::move(prefix)), m_iterator(accessor.GetDatabase().NewIterator())
{
    if (m_iterator)
        m_iterator->Seek(m_prefix);
}

DBIterator::~DBIterator() = default;

bool DBIterator::Valid() const { return m_iterator && m_iterator->Valid() && m_iterator->key().starts_with(m_prefix); }

void DBIterator::Next()
{
    if (Valid())
        m_iterator->Next();
}

std::string DBIterator::GetKey() const { return Valid() ? m_iterator->key().ToString() : std::string(); }

std::string_view DBIterator::GetValue() const
{
    const leveldb::Slice value = Valid() ? m_iterator->value() : leveldb::Slice();
    return {value.data(), value.size()};
}
} // namespace ProjectIO
