/*
 * Stores regions and their masks in the project database, with one key for each kind of record and
 * region id. `Open` has to come first, since it sets the database that the other methods use.
 * Masks can be written through a queue, so the methods that load, save or delete a mask directly
 * wait for the queue first.
 */
#include "foundation/roimanager/regions/regionstore.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/voxels/conversion/voxelbox.h"
#include "projectfileio/meta/entrykeys.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrverify.h"

namespace
{
constexpr const char* k_region = "roiMeta::";
constexpr const char* k_lowerCorner = "roiMin::";
constexpr const char* k_upperCorner = "roiMax::";
constexpr const char* k_mask = "roiMask::";

// Failures end here as a log entry; the saving methods return nothing to their callers.
void ReportUnless(bool isSaved, const std::string& key)
{
    if (!isSaved)
        QZERROR("Could not save %s to the project.", key.c_str());
}

/// Labels are numbers, not intensities, so they keep their values.
Raster WidenLabels(const Raster& narrow)
{
    Raster wide = Raster::ConstructEmpty(Raster::R16, narrow.GetSize());
    VoxelBox{.end = narrow.GetSize()}.ForEach([&](glm::ivec3 voxel) {
        wide.Row<uint16_t>(voxel.y, voxel.z)[voxel.x] = narrow.Row<uint8_t>(voxel.y, voxel.z)[voxel.x];
    });
    return wide;
}
} // namespace

// Lets queued masks reach the database before the store goes away.
RegionStore::~RegionStore() { WaitUntilWritten(); }

std::string RegionStore::GetKey(const char* kind, int id) const { return m_db.ScopedKey(kind + std::to_string(id)); }

std::vector<RegionStore::RoiMeta> RegionStore::Open(const ProjectIO::DBAccessor& db)
{
    const glm::vec3 voxelSize = CoordinateTable::GetVoxelSize(db);
    std::vector<RoiMeta> regions;
    // Boxes are stored in voxels and handed out in physical units; `SaveRegion` does the reverse.
    // With a voxel size of 0.5, a stored 20 is returned as 10.
    for (const auto& [name, region] : ProjectIO::ListEntries<RoiMeta>(db, db.ScopedKey(k_region)))
        regions.push_back({region.id, {region.bb.first * voxelSize, region.bb.second * voxelSize}});

    m_db = db;
    return regions;
}

void RegionStore::SaveRegion(const RoiMeta& region)
{
    const glm::vec3 voxelSize = CoordinateTable::GetVoxelSize(m_db);
    const std::string key = GetKey(k_region, region.id);
    const RoiMeta inVoxels{region.id, {region.bb.first / voxelSize, region.bb.second / voxelSize}};
    ReportUnless(m_db.PutRecord(key, inVoxels), key);
}

// Unlike `SaveRegion`, this writes the corners in the units given. One batch holds both, and a
// failure is logged under the lower corner's key.
void RegionStore::SaveCorners(const RoiMeta& region)
{
    ProjectIO::DBBatch batch;
    batch.PutRecord(GetKey(k_lowerCorner, region.id), region.bb.first);
    batch.PutRecord(GetKey(k_upperCorner, region.id), region.bb.second);
    ReportUnless(m_db.Write(batch), GetKey(k_lowerCorner, region.id));
}

// Removes the box record only; the mask has its own key and goes through `DeleteMask`.
void RegionStore::DeleteRegion(int id) { m_db.DeleteKey(GetKey(k_region, id)); }

Raster RegionStore::LoadMask(int id)
{
    // A mask still in the queue would otherwise be missed, and an older one or none returned.
    WaitUntilWritten();
    Raster mask = m_db.GetRaster(GetKey(k_mask, id), {});
    if (!mask.Valid())
        return {};

    if (mask.GetDataType() == Raster::R8)
    {
        mask = WidenLabels(mask);
        // Saved back at once, so that the next load finds 16-bit labels and need not convert them
        // again.
        SaveMask(id, mask);
    }
    // A mask of another type is replaced by an empty one of its size, whereas a missing mask gives
    // an invalid raster.
    return QZCHECK(mask.GetDataType() == Raster::R16, "Unsupported data type!")
               ? mask
               : Raster::ConstructEmpty(Raster::R16, mask.GetSize());
}

void RegionStore::SaveMask(int id, const Raster& mask)
{
    // An older write still in the queue could otherwise land after this one and overwrite it.
    WaitUntilWritten();
    const std::string key = GetKey(k_mask, id);
    ReportUnless(m_db.PutRaster(key, mask), key);
}

void RegionStore::SaveMaskInBackground(int id, Raster mask, std::function<void()> onDone)
{
    // The task owns copies of the accessor, the key and the mask, so a later `Open` does not
    // redirect it. `onDone` runs even if saving failed, as part of the queued task, and must not
    // be empty.
    m_writes.Push([db = m_db, key = GetKey(k_mask, id), mask = std::move(mask), onDone = std::move(onDone)]() mutable {
        ReportUnless(db.PutRaster(key, mask), key);
        onDone();
    });
}

void RegionStore::DeleteMask(int id)
{
    // A write still in the queue would bring the mask back after its deletion.
    WaitUntilWritten();
    m_db.DeleteKey(GetKey(k_mask, id));
}
