// Stored regions, and the way of their masks between the database and the graphics card.

#include "foundation/roimanager/roimanager.h"

#include "configsettings/configmanager.h"
#include "foundation/roimanager/regions/maskoperations.h"
#include "foundation/roimanager/regions/regionbox.h"
#include "foundation/roimanager/regions/regionstore.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"

#include <algorithm>

namespace
{
bool IsDemoMode() { return ConfigManager::GetBoolVariable("demoMode"); }

void SortRegions(std::vector<ROIManager::RoiMeta>& regions)
{
    // False sorts before true, so positive ids come first: 3, -1, 1, -2 become 1, 3, -1, -2. The
    // 64-bit type lets even the lowest int have an absolute value.
    std::ranges::sort(regions, {},
                      [](const auto& region) { return std::pair(region.id <= 0, std::abs(int64_t{region.id})); });
}

/// The histogram, the colocalisation and the statistics of the masks were of the former region.
void Remeasure(BaseProject& project)
{
    // Null for a project without voxels, which has none of these measurements.
    VoxelProject* volume = BaseProject::ToVoxelProject(&project);
    if (!volume)
        return;
    volume->CreateHistogram();
    volume->CalculateColoc();
    volume->GetMultivariateDataMap().at(MVD::MaskStatistics)->ClearData();
}

void UploadMask(DenseVoxelRenderer& dvr, const Raster& mask)
{
    // The renderer rounds the size up, and would discard a mask of any other. Either way the mask spans the box.
    dvr.SetMaskSize(mask.GetSize());
    *dvr.GetMaskRaster() = mask.GetSize() == dvr.GetMaskSize() ? mask : mask.Resize(dvr.GetMaskSize());
    // `SaveRoiMask` deletes the stored mask when this flag is clear. Setting it lets a mask that
    // was only loaded survive a save without further edits.
    dvr.SetMaskDirty(true);
    dvr.ResetMaskVolume(true);
}
} // namespace

void ROIManager::InjectDB(ProjectIO::DBAccessor db)
{
    // If `Open` throws, the list and the counters below are not yet touched.
    m_roiList = m_store->Open(db);
    SortRegions(m_roiList);

    // Both start at 0, so an empty list gives 1 and -1 as the next ids, and 0 stays free to mean
    // no region. With the ids -2, 1 and 4 the next are 5 and -3.
    int smallest = 0, largest = 0;
    for (const RoiMeta& region : m_roiList)
    {
        smallest = std::min(smallest, region.id);
        largest = std::max(largest, region.id);
    }
    m_nextRoiID = largest + 1;
    m_nextNegativeRoiID = smallest - 1;
}

// The pointer leads into `m_roiList` and is valid only until a region is added, erased or sorted.
const ROIManager::RoiMeta* ROIManager::FindRegion(int id) const
{
    const auto found = std::ranges::find(m_roiList, id, &RoiMeta::id);
    return found == m_roiList.end() ? nullptr : &*found;
}

void ROIManager::SaveRoiMeta(bool negativeId)
{
    if (RegionBox::IsZero(m_box))
        return;

    m_session.client->UpdateROI(m_box, true, negativeId);
    // The counters move away from 0 and are not set back by `EraseROI`, so an id is not given
    // twice while the database stays attached.
    m_selectedRoiID = negativeId ? m_nextNegativeRoiID-- : m_nextRoiID++;
    const RoiMeta region{m_selectedRoiID, m_box};
    m_roiList.push_back(region);
    SortRegions(m_roiList);

    if (!IsDemoMode())
        m_store->SaveRegion(region);
    m_store->SaveCorners(region);
}

void ROIManager::EraseROI(int id, bool keepMeta)
{
    // An unknown id leaves the database alone, and in demo mode only the list changes. The
    // selection and the box shown are not touched.
    if (std::erase_if(m_roiList, [&](const RoiMeta& region) { return region.id == id; }) == 0 || IsDemoMode())
        return;

    if (!keepMeta)
        m_store->DeleteRegion(id);
    m_store->DeleteMask(id);
}

void ROIManager::SelectRoiByID(int id)
{
    BaseProject* project = GetProject();
    if (!project)
        return;

    // Read before anything changes, or a damaged mask would leave the former region's to be saved under this id.
    const RoiMeta* region = FindRegion(id);
    const Raster mask = region ? m_store->LoadMask(id) : Raster();

    // An id without a region is stored as 0, so later code never sees a selection that is not in
    // the list.
    m_selectedRoiID = region ? id : 0;
    m_isRoiDrawn = m_locked = region != nullptr;
    m_enableResizingForMaskOctree = false;
    project->GetOctree()->SetResolutionMode(OctreeDriver::AdaptiveResolution);
    const dvrPtr dvr = project->GetDVR().lock();
    dvr->SetMaskDisabled(false);
    // Regions with negative ids may have overlapping masks, so the renderer has to change its mode
    // before the mask is uploaded.
    dvr->SetUseBitMasks(m_selectedRoiID < 0);
    dvr->SetMaskID(m_maskID);

    if (region)
        ShowRegion(*project, *region, mask);
    else
        ResetROI();
    Remeasure(*project);
}

void ROIManager::ShowRegion(BaseProject& project, const RoiMeta& region, const Raster& mask)
{
    SetRoiBB(region.bb.first, region.bb.second, true);
    m_performRoi = true;
    ApplyRoiToMeshes(project);

    const dvrPtr dvr = project.GetDVR().lock();
    // A region without a stored mask must still clear the volume, or the former region's mask
    // would show in its box.
    if (mask.Valid())
        UploadMask(*dvr, mask);
    else
        dvr->ResetMaskVolume(false);
    m_needRunCountShader = true;

    // Paint state, scratch volume and undo pairs refer to the mask shown before, and must not be
    // applied to this one.
    dvr->ClearMaskPaintState();
    dvr->ResetScratchVolume(false);
    ClearUndoIdPairs();
}

// Masks

void ROIManager::SaveRoiMask(bool updateMenus)
{
    const BaseProject* project = GetProject();
    if (!project || IsDemoMode())
        return;

    const dvrPtr dvr = project->GetDVR().lock();
    // A clear flag means that there is no mask to keep, so what was stored under this id goes.
    if (!dvr->GetMaskDirty())
        return m_store->DeleteMask(m_selectedRoiID);

    dvr->ReadMaskBack();
    const Raster mask = *dvr->GetMaskRaster();
    // Unlike a mask without edits, an invalid raster leaves the stored one in place.
    if (!mask.Valid())
        return;

    const auto finish = [this, updateMenus](const char* message) {
        Print(LogInfo, "%s", message);
        if (updateMenus)
            m_areMenusDirty = {true, true};
    };

    // Masks are large, so no more than one ever waits to be written.
    if (GetHasRunningTasks())
    {
        // The store keeps the order of the calls, so this newer mask takes effect after one still
        // being written.
        m_store->SaveMask(m_selectedRoiID, mask);
        return finish("Mask raster saved from the main thread.");
    }

    ++m_runningTaskCount;
    Print(LogInfo, "Saving mask raster from a sub-thread.");
    // The callback runs on the writing thread, while the menu flags belong to the frame thread. It
    // therefore only passes the rest on, and the count drops when a later update or `FinishTasks`
    // runs it.
    m_store->SaveMaskInBackground(m_selectedRoiID, mask, [this, finish] {
        m_taskManager->PushMainThreadTask([this, finish] {
            finish("Mask raster saved.");
            --m_runningTaskCount;
        });
    });
}

void ROIManager::SaveMaskBlock(int index, bool async)
{
    if (const BaseProject* project = GetProject())
        project->GetOctree()->SaveMaskBlock(index, async);
}

void ROIManager::ResetCurrentMask()
{
    const BaseProject* project = GetProject();
    if (!project)
        return;

    const dvrPtr dvr = project->GetDVR().lock();
    dvr->ResetMaskVolume(false);
    // With the flag clear, the next `SaveRoiMask` deletes what is stored for the selected region.
    dvr->SetMaskDirty(false);
    project->GetOctree()->ResetMaskedVolume();
}

void ROIManager::MeshToMask(aabbf box, aabbf dataBounds, glm::mat4 voxelToMesh, dvrPtr dvr,
                            std::shared_ptr<const ZR::CollisionMesh> mesh)
{
    if (GetHasRunningTasks() || !dvr || !mesh)
        return;

    // The renderer keeps the selected region's mask until the new one is whole, since that may yet be saved.
    ++m_runningTaskCount;
    // The mask size and label are read here, on the frame thread, and go to the task as copies.
    // Later changes to `m_maskID` do not reach the fill.
    m_taskManager->PushTask([=, this, size = dvr->GetMaskSize(), label = m_maskID](TaskManager::Continuation& then) {
        // The initialiser of `mask` runs on the worker, where the fill takes its time; the body
        // runs later on the frame thread. During shutdown the result may be incomplete and is
        // dropped, but the count must still go down.
        then = [=, this, mask = FillInsideOfMesh(*mesh, voxelToMesh, size, label, m_isShuttingDown)] {
            if (!m_isShuttingDown)
                AdoptMeshMask(box, dataBounds, mask, *dvr);
            --m_runningTaskCount;
        };
    });
}

void ROIManager::AdoptMeshMask(const aabbf& box, const aabbf& dataBounds, const Raster& mask, DenseVoxelRenderer& dvr)
{
    SetRoiBB(box.first, box.second, true);
    const auto [min, max] = RegionBox::Normalize(box, dataBounds);
    dvr.SetROIBox(min, max, false);
    // The region selected before may have used bit masks. The new one gets a positive id, so they
    // are turned off before the upload.
    dvr.SetUseBitMasks(false);
    dvr.SetMaskID(m_maskID);
    UploadMask(dvr, mask);

    // Only the box is stored here, under a new id that becomes the selected one. The uploaded mask
    // is marked dirty, so the next `SaveRoiMask` writes it under that id.
    SaveRoiMeta(false);
    m_locked = true;
    m_needRunCountShader = true;
    m_areMenusDirty = {true, true};
}

void ROIManager::FinishTasks()
{
    // The flag stays up until the pending continuations have run, or a fill that was given up
    // would be adopted as a region. Writes are awaited first because their callbacks push tasks
    // that `ProcessMainThreadTasks` must still run to bring the count down. Lowering the flag at
    // the end lets the manager serve the next file.
    m_isShuttingDown = true;
    m_store->WaitUntilWritten();
    m_taskManager->WaitUntilIdle();
    m_taskManager->ProcessMainThreadTasks();
    m_isShuttingDown = false;
}

Raster ROIManager::ThresholdMask(Raster mask, Raster data, ProjectIO::DBAccessor db)
{
    if (const std::optional<glm::vec2> thresholds = ReadStoredThresholds(db))
        ClearMaskOutside(mask, data, *thresholds);
    return mask;
}

void ROIManager::PushUndoIdPair(const glm::uvec2& pair)
{
    // Only the last pair is compared: (2, 5), (5, 2), (2, 5) are all kept, while a second (2, 5)
    // in a row is dropped, as are (0, 5) and (3, 3).
    if (pair.x != 0 && pair.x != pair.y && (m_undoIdPairs.empty() || m_undoIdPairs.back() != pair))
        m_undoIdPairs.push_back(pair);
}

glm::uvec2 ROIManager::PopUndoIdPair()
{
    // No stored pair starts with 0, so this result cannot be mistaken for one.
    if (m_undoIdPairs.empty())
        return glm::uvec2(0);

    const glm::uvec2 pair = m_undoIdPairs.back();
    m_undoIdPairs.pop_back();
    return pair;
}
