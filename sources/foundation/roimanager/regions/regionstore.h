#pragma once

#include "foundation/records/roimeta.h"
#include "foundation/voxels/raster.h"
#include "projectfileio/dbaccessor.h"
#include "taskmanager/serialtaskqueue.h"

#include <functional>
#include <vector>

/// The regions and masks of a database's current experiment. Boxes are given and returned in physical units.
///
/// Whatever is done to masks takes effect in the order of the calls, also when some are written in the background.
/// A damaged record throws; a failed write is logged. For one thread.
class RegionStore
{
public:
    using RoiMeta = Records::RoiMeta;

    /// Waits for the masks still to be written.
    ~RegionStore();

    /// Attaches the database and returns its regions, in no particular order.
    std::vector<RoiMeta> Open(const ProjectIO::DBAccessor& db);

    void SaveRegion(const RoiMeta& region);
    /// The corners that are kept beside a region's record, exactly as they are in memory.
    void SaveCorners(const RoiMeta& region);
    void DeleteRegion(int id);

    /// R16, or invalid if there is none. An 8-bit mask of an older project is widened, in the database too.
    Raster LoadMask(int id);
    void SaveMask(int id, const Raster& mask);
    /// The voxels must not change any more. `onDone` runs on the writing thread.
    void SaveMaskInBackground(int id, Raster mask, std::function<void()> onDone);
    void DeleteMask(int id);
    void WaitUntilWritten() { m_writes.WaitUntilIdle(); }

private:
    std::string GetKey(const char* kind, int id) const;

    ProjectIO::DBAccessor m_db;
    SerialTaskQueue m_writes;
};
