#include "foundation/measuringtoolmanager/measurements/measurementstore.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "projectfileio/meta/entrykeys.h"

#include <algorithm>
#include <cstdio>
#include <map>

using CoordinateTable::GetVoxelSize;
using ProjectIO::DBAccessor;
using ProjectIO::ListEntries;
using Records::Anchor;

namespace Measurements
{
namespace
{
const std::string k_lengthCount = "numberOfMeasurements";
const std::string k_angleCount = "numberOfAngles";
const std::string k_lengthPrefix = "distanceMeasurements::";
const std::string k_anglePrefix = "angleMeasurements::";
const std::string k_labelPrefix = "measurementsLabelPos::";
// Older records, which hold physical positions.
const std::string k_legacyLengthPrefix = "measurements::";
const std::string k_legacyAnglePrefix = "angles::";

std::string Key(const DBAccessor& db, const std::string& prefix, int number)
{
    return db.ScopedKey(prefix + std::to_string(number));
}

std::string AnchorPrefix(const DBAccessor& db, int number)
{
    return Key(db, k_lengthPrefix, number) + "::";
}

Anchor InVoxels(Anchor anchor, const glm::vec3& voxelSize)
{
    anchor.position /= voxelSize;
    return anchor;
}

Angle InVoxels(const Angle& angle, const glm::vec3& voxelSize)
{
    return {angle.position / voxelSize, angle.ref1 / voxelSize, angle.ref2 / voxelSize, angle.angle};
}

template <class Record>
void Migrate(DBAccessor& db, const std::string& legacyPrefix, const std::string& prefix)
{
    const auto put = [&](ProjectIO::DBBatch& batch, const std::string& numbers, const Record& record) {
        batch.PutRecord(db.ScopedKey(prefix + numbers), InVoxels(record, GetVoxelSize(db)));
    };
    if (const auto batch = ProjectIO::MoveLegacyEntries<Record>(db, legacyPrefix, put))
        db.Write(*batch);
}

/// The records numbered 1 to `count`, in the order of the one or two numbers that end their keys.
template <class Record>
std::map<std::pair<int, int>, Record> ListNumbered(const DBAccessor& db, const std::string& prefix, int count)
{
    std::map<std::pair<int, int>, Record> records;
    for (const auto& [name, record] : ListEntries<Record>(db, db.ScopedKey(prefix)))
    {
        int number = 0, part = 0;
        std::sscanf(name.c_str(), "%9d::%9d", &number, &part);
        if (number >= 1 && number <= count)
            records[{number, part}] = record;
    }
    return records;
}
} // namespace

float ComputeAngle(const glm::vec3& a, const glm::vec3& vertex, const glm::vec3& b)
{
    constexpr float k_degreesPerRadian = 57.295784f;

    const float cosine = glm::dot(glm::normalize(b - vertex), glm::normalize(a - vertex));
    // Rounding takes the cosine of a straight angle past -1.
    return std::isfinite(cosine) ? std::acos(std::clamp(cosine, -1.0f, 1.0f)) * k_degreesPerRadian : 0;
}

Angle MakeAngle(const glm::vec3& ref1, const glm::vec3& vertex, const glm::vec3& ref2)
{
    return {vertex, ref1, ref2, ComputeAngle(ref1, vertex, ref2)};
}

Length MakeLength(const std::vector<glm::vec3>& positions)
{
    Length length;
    for (const glm::vec3& position : positions)
        length.push_back({position, length.empty() ? 0 : glm::distance(length.back().position, position)});
    Accumulate(length);
    return length;
}

void Accumulate(Length& length)
{
    float sum = 0;
    for (Anchor& anchor : length)
        anchor.cumulativeLength = sum += anchor.segmentLength;
}

StoredLengths LoadLengths(DBAccessor& db)
{
    Migrate<Anchor>(db, k_legacyLengthPrefix, k_lengthPrefix);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    std::map<int, std::vector<glm::vec3>> polylines;
    for (const auto& [numbers, anchor] : ListNumbered<Anchor>(db, k_lengthPrefix, GetStoredLengthCount(db)))
        polylines[numbers.first].push_back(anchor.position * voxelSize);

    StoredLengths stored;
    for (const auto& [number, positions] : polylines)
    {
        if (positions.size() < 2)
            continue;
        stored.lengths.push_back(MakeLength(positions));
        stored.numbers.push_back(number);
    }
    return stored;
}

std::vector<Angle> LoadAngles(DBAccessor& db)
{
    Migrate<Angle>(db, k_legacyAnglePrefix, k_anglePrefix);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    std::vector<Angle> angles;
    for (const auto& [numbers, angle] : ListNumbered<Angle>(db, k_anglePrefix, GetStoredAngleCount(db)))
        angles.push_back(MakeAngle(angle.ref1 * voxelSize, angle.position * voxelSize, angle.ref2 * voxelSize));
    return angles;
}

std::optional<glm::vec3> LoadLabelPosition(const DBAccessor& db, int number)
{
    const glm::vec3 position = db.GetVec3(Key(db, k_labelPrefix, number), glm::vec3(0)) * GetVoxelSize(db);
    return position == glm::vec3(0) ? std::nullopt : std::optional(position);
}

int GetStoredLengthCount(const DBAccessor& db)
{
    return db.GetInt(k_lengthCount, 0);
}

int GetStoredAngleCount(const DBAccessor& db)
{
    return db.GetInt(k_angleCount, 0);
}

Transaction::Transaction(const DBAccessor& db) : Transaction(db, GetVoxelSize(db)) {}

void Transaction::PutAnchors(int number, const Length& length)
{
    const std::string prefix = AnchorPrefix(m_db, number);
    for (size_t i = 0; i < length.size(); ++i)
        m_batch.PutRecord(prefix + std::to_string(i + 1), InVoxels(length[i], m_voxelSize));
}

void Transaction::PutAngle(int number, const Angle& angle)
{
    const Angle stored = InVoxels(angle, m_voxelSize);
    m_batch.PutRecord(Key(m_db, k_anglePrefix, number), MakeAngle(stored.ref1, stored.position, stored.ref2));
}

Transaction& Transaction::PushLength(int number, const Length& length)
{
    m_batch.DeleteKeysWithPrefix(AnchorPrefix(m_db, number));
    PutAnchors(number, length);
    m_batch.PutRecord(m_db.ScopedKey(k_lengthCount), number);
    return *this;
}

Transaction& Transaction::PopLength(int number)
{
    m_batch.DeleteKeysWithPrefix(AnchorPrefix(m_db, number));
    m_batch.DeleteKey(Key(m_db, k_labelPrefix, number));
    m_batch.PutRecord(m_db.ScopedKey(k_lengthCount), std::max(number - 1, 0));
    return *this;
}

Transaction& Transaction::PushAngle(int number, const Angle& angle)
{
    PutAngle(number, angle);
    m_batch.PutRecord(m_db.ScopedKey(k_angleCount), number);
    return *this;
}

Transaction& Transaction::PopAngle(int number)
{
    m_batch.DeleteKey(Key(m_db, k_anglePrefix, number));
    m_batch.PutRecord(m_db.ScopedKey(k_angleCount), std::max(number - 1, 0));
    return *this;
}

Transaction& Transaction::ReplaceLengths(const std::vector<Length>& lengths)
{
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_lengthPrefix));
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_legacyLengthPrefix));
    int number = 0;
    for (const Length& length : lengths)
        PutAnchors(++number, length);
    m_batch.PutRecord(m_db.ScopedKey(k_lengthCount), number);
    return *this;
}

Transaction& Transaction::ReplaceAngles(const std::vector<Angle>& angles)
{
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_anglePrefix));
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_legacyAnglePrefix));
    int number = 0;
    for (const Angle& angle : angles)
        PutAngle(++number, angle);
    m_batch.PutRecord(m_db.ScopedKey(k_angleCount), number);
    return *this;
}

Transaction& Transaction::PutLabelPosition(int number, const glm::vec3& position)
{
    m_batch.PutRecord(Key(m_db, k_labelPrefix, number), position / m_voxelSize);
    return *this;
}

Transaction& Transaction::ClearLabelPositions()
{
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_labelPrefix));
    return *this;
}
} // namespace Measurements
