/*
 * Keeps each point as a record under a key made from its id, next to a counter that holds the next
 * free id. Stored positions are in voxels: `Put` divides physical positions by the voxel size and
 * `LoadPoints` multiplies them again, so at a voxel size of 0.5 a position of 10 is stored as 20.
 * Imported points are in voxels already and bypass `Put`. Points and counter go into the same
 * batch, so that neither is written without the other.
 */
#include "foundation/countingpointmanager/counts/countstore.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/annotationfiles/pointseries.h"
#include "foundation/countingpointmanager/counts/proofsession.h"
#include "projectfileio/meta/entrykeys.h"

#include <climits>

using ProjectIO::DBAccessor;
using ProjectIO::DBBatch;
using Records::ColorPoint;

namespace Counts
{
namespace
{
const std::string k_pointPrefix = "countingPoints::";
const std::string k_legacyPrefix = "points::"; ///< With physical positions.
const std::string k_nextID = "countUniqueID";

std::string PointKey(const DBAccessor& db, int id) { return db.ScopedKey(k_pointPrefix + std::to_string(id)); }

void Put(DBBatch& batch, const DBAccessor& db, ColorPoint point, const glm::vec3& voxelSize)
{
    point.position /= voxelSize;
    batch.PutRecord(PointKey(db, point.uniqueID), point);
}

// The new key comes from the `uniqueID` in the record, not from the old key, which `put` ignores.
void MigrateLegacyPoints(DBAccessor& db, const glm::vec3& voxelSize)
{
    const auto put = [&](DBBatch& batch, const std::string&, const ColorPoint& point) {
        Put(batch, db, point, voxelSize);
    };
    if (const auto batch = ProjectIO::MoveLegacyEntries<ColorPoint>(db, k_legacyPrefix, put))
        db.Write(*batch);
}

// The batch may arrive with deletions, which then belong to the same write. Ids that the points
// bring along are ignored: three points with a `nextID` of 5 become 5, 6 and 7, and the counter is
// stored as 8.
bool Import(DBBatch batch, DBAccessor& db, const Points& points, int nextID)
{
    for (const ColorPoint& point : points)
    {
        batch.PutRecord(PointKey(db, nextID), ColorPoint{point.position, point.color, nextID});
        ++nextID;
    }
    batch.PutRecord(db.ScopedKey(k_nextID), nextID);
    batch.DeleteKey(db.ScopedKey(ProofSession::k_name));
    return db.Write(batch);
}
} // namespace

Points LoadPoints(DBAccessor& db)
{
    const glm::vec3 voxelSize = CoordinateTable::GetVoxelSize(db);
    MigrateLegacyPoints(db, voxelSize);

    Points points;
    for (const auto& [name, point] : ProjectIO::ListEntries<ColorPoint>(db, db.ScopedKey(k_pointPrefix)))
        points.push_back({point.position * voxelSize, point.color, point.uniqueID});
    return points;
}

int LoadNextID(const DBAccessor& db, const Points& points)
{
    // Points can be copied between experiments without their counter, so that alone is not to be trusted.
    std::string bytes;
    // A value too short for an int is treated like a missing one, since it could not be decoded.
    const bool isStored = db.GetRaw(db.ScopedKey(k_nextID), bytes) && bytes.size() >= sizeof(int);
    int next = isStored ? ProjectIO::DecodeRecord<int>(bytes) : -1;
    for (const ColorPoint& point : points)
    {
        // With a stored counter of 4 and points 2 and 9 the result is 10. An id of INT_MAX is
        // passed over because adding one would overflow.
        if (point.uniqueID >= next && point.uniqueID < INT_MAX)
            next = point.uniqueID + 1;
    }
    return next;
}

bool StorePoints(DBAccessor& db, std::span<const ColorPoint> points, int nextID)
{
    const glm::vec3 voxelSize = CoordinateTable::GetVoxelSize(db);
    DBBatch batch;
    for (const ColorPoint& point : points)
        Put(batch, db, point, voxelSize);
    batch.PutRecord(db.ScopedKey(k_nextID), nextID);
    return db.Write(batch);
}

bool DeletePoint(DBAccessor& db, int id) { return db.DeleteKey(PointKey(db, id)); }

bool DeleteAllPoints(DBAccessor& db) { return db.DeleteWithPrefix(k_pointPrefix); }

bool ReplacePoints(DBAccessor& db, const Points& points)
{
    DBBatch batch;
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_pointPrefix));
    // Legacy records must go too, or the next `LoadPoints` would migrate the old points back in
    // among the new ones.
    batch.DeleteKeysWithPrefix(db.ScopedKey(k_legacyPrefix));
    return Import(std::move(batch), db, points, 0);
}

bool AppendPoints(DBAccessor& db, const Points& points)
{
    // `LoadPoints` also migrates legacy records, so their ids are taken into account before new
    // ones are given out. The lower limit turns the -1 of an unused experiment into a first id of
    // 0.
    return Import({}, db, points, std::max(LoadNextID(db, LoadPoints(db)), 0));
}

std::map<int, int> CountBySeries(const Points& points)
{
    std::map<int, int> counts;
    for (int series = 0; series < PointSeries::k_count; ++series)
        counts[series] = 0;
    // A series outside the usual range gets an entry of its own here, so the map can hold more
    // than `k_count`.
    for (const ColorPoint& point : points)
        ++counts[point.color];
    return counts;
}
} // namespace Counts
