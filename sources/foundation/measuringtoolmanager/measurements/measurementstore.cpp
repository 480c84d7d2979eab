/*
 * Keeps lengths, angles and label positions in the project database under numbered keys. Positions
 * are stored in voxels, and callers work in physical units: loading multiplies by the voxel size
 * and a transaction divides by it. The load functions first bring older records into the current
 * form, then measure lengths and angles afresh. Transaction gathers changes in one batch, where
 * Push and Pop work at the end of a list and Replace writes it anew from number 1.
 */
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
/// Where one list of measurements is kept.
struct ListKeys
{
    // Current records, which hold positions in voxels.
    std::string prefix;
    /// Older records, which hold physical positions.
    std::string legacyPrefix;
    /// How many the list holds.
    std::string count;
};

// A length has one record per anchor, so its keys end in two numbers: "distanceMeasurements::2::3"
// is the third anchor of the second length. An angle is a single record with one number.
const ListKeys k_lengths{"distanceMeasurements::", "measurements::", "numberOfMeasurements"};
const ListKeys k_angles{"angleMeasurements::", "angles::", "numberOfAngles"};
const std::string k_labelPrefix = "measurementsLabelPos::";

std::string Key(const DBAccessor& db, const std::string& prefix, int number)
{
    return db.ScopedKey(prefix + std::to_string(number));
}

// The closing "::" matters when deleting by prefix: without it, removing length 1 would also
// remove 10 to 19.
std::string AnchorPrefix(const DBAccessor& db, int number) { return Key(db, k_lengths.prefix, number) + "::"; }

// The segment and running lengths are left as they were, because LoadLengths works them out again
// from the positions.
Anchor InVoxels(Anchor anchor, const glm::vec3& voxelSize)
{
    anchor.position /= voxelSize;
    return anchor;
}

Angle InVoxels(const Angle& angle, const glm::vec3& voxelSize)
{
    return {angle.position / voxelSize, angle.ref1 / voxelSize, angle.ref2 / voxelSize, angle.angle};
}

// Rewrites older records under the current prefix, with the same numbers, turning their physical
// positions into voxels. Nothing is written when there are none to move.
template <class Record>
void Migrate(DBAccessor& db, const ListKeys& list)
{
    const auto put = [&](ProjectIO::DBBatch& batch, const std::string& numbers, const Record& record) {
        batch.PutRecord(db.ScopedKey(list.prefix + numbers), InVoxels(record, GetVoxelSize(db)));
    };
    if (const auto batch = ProjectIO::MoveLegacyEntries<Record>(db, list.legacyPrefix, put))
        db.Write(*batch);
}

int StoredCount(const DBAccessor& db, const ListKeys& list) { return db.GetInt(list.count, 0); }

void PutCount(ProjectIO::DBBatch& batch, const DBAccessor& db, const ListKeys& list, int count)
{
    batch.PutRecord(db.ScopedKey(list.count), count);
}

/// Empties the list, its older records too, and has `put` store each record under its number, from 1.
template <class Record, class Put>
void Refill(ProjectIO::DBBatch& batch, const DBAccessor& db, const ListKeys& list, const std::vector<Record>& records,
            Put put)
{
    // The deletes go into the batch ahead of the new records, which share the prefix.
    batch.DeleteKeysWithPrefix(db.ScopedKey(list.prefix));
    batch.DeleteKeysWithPrefix(db.ScopedKey(list.legacyPrefix));
    for (size_t i = 0; i < records.size(); ++i)
        put(int(i) + 1, records[i]);
    PutCount(batch, db, list, int(records.size()));
}

/// The records numbered 1 to `count`, in the order of the one or two numbers that end their keys.
template <class Record>
std::map<std::pair<int, int>, Record> ListNumbered(const DBAccessor& db, const ListKeys& list)
{
    const int count = StoredCount(db, list);
    std::map<std::pair<int, int>, Record> records;
    for (const auto& [name, record] : ListEntries<Record>(db, db.ScopedKey(list.prefix)))
    {
        // "12::3" gives 12 and 3, while an angle's "7" gives 7 and leaves part at 0. A name that
        // does not start with a number leaves 0 and is dropped. Nine digits at most keep the value
        // within an int. Sorting by number puts 10 after 9, where sorting by text would put it
        // before 2.
        int number = 0, part = 0;
        std::sscanf(name.c_str(), "%9d::%9d", &number, &part);
        if (number >= 1 && number <= count)
            records[{number, part}] = record;
    }
    return records;
}
} // namespace

// In degrees, from 0 to 180. Arms along x and y have a cosine of 0 and give 90. If a reference
// point lies on the vertex, normalizing yields NaN and the result is 0.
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
    // The first anchor has no segment before it. Points at x = 0, 3 and 7 get segments of 0, 3 and
    // 4, and Accumulate turns these into running lengths of 0, 3 and 7.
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
    // Must come before the listing, which looks only under the current prefix.
    Migrate<Anchor>(db, k_lengths);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    std::map<int, std::vector<glm::vec3>> polylines;
    // Entries arrive sorted by length and then by anchor, so appending keeps each line's points in
    // order.
    for (const auto& [numbers, anchor] : ListNumbered<Anchor>(db, k_lengths))
        polylines[numbers.first].push_back(anchor.position * voxelSize);

    StoredLengths stored;
    for (const auto& [number, positions] : polylines)
    {
        // One point alone is no length. Skipping it can leave a gap, so the number is kept beside
        // each length: if 2 is skipped, the numbers are 1 and 3.
        if (positions.size() < 2)
            continue;
        stored.lengths.push_back(MakeLength(positions));
        stored.numbers.push_back(number);
    }
    return stored;
}

std::vector<Angle> LoadAngles(DBAccessor& db)
{
    Migrate<Angle>(db, k_angles);

    const glm::vec3 voxelSize = GetVoxelSize(db);
    std::vector<Angle> angles;
    // The stored angle was measured between voxel positions, which differs when voxels are not
    // cubes. Arms (1,0,0) and (1,0,1) are 45 degrees apart in voxels, but about 63.4 with a voxel
    // size of (1,1,2).
    for (const auto& [numbers, angle] : ListNumbered<Angle>(db, k_angles))
        angles.push_back(MakeAngle(angle.ref1 * voxelSize, angle.position * voxelSize, angle.ref2 * voxelSize));
    return angles;
}

std::optional<glm::vec3> LoadLabelPosition(const DBAccessor& db, int number)
{
    const glm::vec3 position = db.GetVec3(Key(db, k_labelPrefix, number), glm::vec3(0)) * GetVoxelSize(db);
    // The origin stands for no stored position.
    return position == glm::vec3(0) ? std::nullopt : std::optional(position);
}

int GetStoredLengthCount(const DBAccessor& db) { return StoredCount(db, k_lengths); }

int GetStoredAngleCount(const DBAccessor& db) { return StoredCount(db, k_angles); }

// For positions in physical units. Positions already in voxels need the other constructor with a
// size of 1.
Transaction::Transaction(const DBAccessor& db) : Transaction(db, GetVoxelSize(db)) {}

// Only adds records, so earlier anchors of this number must be deleted first, as PushLength and
// Refill do.
void Transaction::PutAnchors(int number, const Length& length)
{
    const std::string prefix = AnchorPrefix(m_db, number);
    for (size_t i = 0; i < length.size(); ++i)
        m_batch.PutRecord(prefix + std::to_string(i + 1), InVoxels(length[i], m_voxelSize));
}

void Transaction::PutAngle(int number, const Angle& angle)
{
    const Angle stored = InVoxels(angle, m_voxelSize);
    m_batch.PutRecord(Key(m_db, k_angles.prefix, number), MakeAngle(stored.ref1, stored.position, stored.ref2));
}

// The number becomes the list's count, so it must be that of the last length. Deleting first
// matters when a number is stored again with fewer anchors: going from five to two would otherwise
// leave anchors 3 to 5 behind.
Transaction& Transaction::PushLength(int number, const Length& length)
{
    m_batch.DeleteKeysWithPrefix(AnchorPrefix(m_db, number));
    PutAnchors(number, length);
    PutCount(m_batch, m_db, k_lengths, number);
    return *this;
}

Transaction& Transaction::PopLength(int number)
{
    m_batch.DeleteKeysWithPrefix(AnchorPrefix(m_db, number));
    // Otherwise the next length to get this number would take over the label's place.
    m_batch.DeleteKey(Key(m_db, k_labelPrefix, number));
    PutCount(m_batch, m_db, k_lengths, std::max(number - 1, 0));
    return *this;
}

// An angle is a single record that a new one overwrites, so nothing needs deleting first. As with
// lengths, the number becomes the count.
Transaction& Transaction::PushAngle(int number, const Angle& angle)
{
    PutAngle(number, angle);
    PutCount(m_batch, m_db, k_angles, number);
    return *this;
}

Transaction& Transaction::PopAngle(int number)
{
    m_batch.DeleteKey(Key(m_db, k_angles.prefix, number));
    PutCount(m_batch, m_db, k_angles, std::max(number - 1, 0));
    return *this;
}

// Leaves the label positions alone. Chain ClearLabelPositions when the numbers come to mean other
// lengths.
Transaction& Transaction::ReplaceLengths(const std::vector<Length>& lengths)
{
    Refill(m_batch, m_db, k_lengths, lengths, [this](int number, const Length& length) { PutAnchors(number, length); });
    return *this;
}

Transaction& Transaction::ReplaceAngles(const std::vector<Angle>& angles)
{
    Refill(m_batch, m_db, k_angles, angles, [this](int number, const Angle& angle) { PutAngle(number, angle); });
    return *this;
}

Transaction& Transaction::PutLabelPosition(int number, const glm::vec3& position)
{
    // Divided like the anchors; LoadLabelPosition multiplies it back.
    m_batch.PutRecord(Key(m_db, k_labelPrefix, number), position / m_voxelSize);
    return *this;
}

Transaction& Transaction::ClearLabelPositions()
{
    m_batch.DeleteKeysWithPrefix(m_db.ScopedKey(k_labelPrefix));
    return *this;
}
} // namespace Measurements
