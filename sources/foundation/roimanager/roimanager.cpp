// The box: setting, dragging, slicing and measuring it.

#include "foundation/roimanager/roimanager.h"

#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/roimanager/regions/regionbox.h"
#include "foundation/roimanager/regions/regionstore.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/projecthost.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <algorithm>

namespace
{
/// In voxels. A length of whole voxels, divided by the voxel size, may come out just short.
constexpr float k_roundingTolerance = 1e-3f;

// `Span` puts the two corners in order, so `first` is the lower end of the data on each axis. The
// clamping and the voxel counts below rely on that.
ROIManager::aabbf GetBounds(const BaseProject& project)
{
    const auto [first, second] = project.GetTransformation()->GetBounds();
    return RegionBox::Span(first, second);
}

glm::vec3 GetVoxelSize(const BaseProject& project) { return project.GetProjectFile().GetVoxelSize(); }

/// The whole voxels between the lower end of the data and a coordinate.
int CountVoxelsBelow(const BaseProject& project, int axis, float coordinate)
{
    // The cast drops the fraction: a quotient of 4.9998 would count as 4, but with the tolerance
    // it is 5.0008 and counts as 5.
    return int((coordinate - GetBounds(project).first[axis]) / GetVoxelSize(project)[axis] + k_roundingTolerance);
}

// A setting outside 0 to 2 means no axis. The slice count is then 0 and the box is not cut, even
// while the mode is on.
std::optional<int> GetImagingAxis()
{
    const int axis = ConfigManager::GetIntVariable("imagingPlaneFor2DSegmentation");
    return axis >= 0 && axis < 3 ? std::optional(axis) : std::nullopt;
}

// Gives one axis of a changed box its former extent back, so that resizing or shrinking cannot
// alter the thickness or place of a slice. Without an axis the box stays as changed.
void KeepAxis(ROIManager::aabbf& box, const ROIManager::aabbf& former, std::optional<int> axis)
{
    if (!axis)
        return;
    box.first[*axis] = former.first[*axis];
    box.second[*axis] = former.second[*axis];
}

// The handle lists are empty while the box is hidden, so an index left from an earlier drawing
// fails here just as -1 does.
bool IsIndexOf(int index, const auto& list) { return index >= 0 && index < std::ssize(list); }

// Registration is a side effect of initialising this constant. The factory only settles which of
// the host's projects is served; the services arrive later through `Attach`.
const bool k_registered = ProjectFeatureRegistry::Register<ROIManager>(
    "regions", [](const ProjectServices& services) -> ProjectFeatureRegistry::Feature {
        return std::make_unique<ROIManager>(services.project.GetIsAttached());
    });
} // namespace

void ROIManager::Attach(const ProjectServices& services)
{
    // These pointers are borrowed, not owned. `GetProject` returns null until `m_host` is set.
    m_project = &services.project;
    m_session = {services.session, services.world};
    m_labels = services.labels;
    m_narration = services.narration;
    m_host = services.host;
}

void ROIManager::Update(const FeatureFrame& frame) { Update(frame.geometry, m_project); }

void ROIManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

void ROIManager::Unload()
{
    // Tasks end first, since a finished mesh fill or save still uses the project and the store.
    // The selection is cleared before the store lets go of the database.
    FinishTasks();
    const dvrPtr dvr = m_project ? m_project->GetDVR().lock() : nullptr;
    // A mask may have been painted without a box or a selected region, so the dirty flag alone is
    // reason enough to clear.
    const bool hasDirtyMask = dvr && dvr->GetMaskDirty();
    if (GetShowRoi() || GetSelectedRoiID() != 0 || hasDirtyMask)
        SelectRoiByID(0);
    InjectDB({});
}

ROIManager::ROIManager(bool forAttachedProject)
    : m_forAttachedProject(forAttachedProject),
      m_taskManager(std::make_unique<TaskManager>(1)),
      m_store(std::make_unique<RegionStore>())
{
}

ROIManager::ROIManager(const ServiceLender* core, bool forAttachedProject) : ROIManager(forAttachedProject)
{
    // `m_host` then stays null, `GetProject` returns null, and the methods that ask it for a
    // project return early.
    if (!core)
        return;
    m_session = core->GetSessionServices();
    m_labels = core->GetSceneServices().labels;
    m_narration = core->GetNarrationStatus();
    m_host = core->GetProjectHost();
}

ROIManager::~ROIManager()
{
    // The flag comes first, so that a running mesh fill is given up. The store must be idle before
    // the task manager stops, because the callback of a background save pushes a task to that
    // manager.
    m_isShuttingDown = true;
    m_store->WaitUntilWritten();
    m_taskManager->Stop();
}

BaseProject* ROIManager::GetProject() const
{
    if (!m_host)
        return nullptr;
    // Asked of the host on each call and not kept, so a project that has closed is null at the
    // next call. Callers must test the result each time.
    BaseProject* project = m_forAttachedProject ? m_host->GetAttachedProject() : m_host->GetLoadedProject();
    return project && project->IsOpen() ? project : nullptr;
}

void ROIManager::SetRoiBB(const glm::vec3& a, const glm::vec3& b, bool show)
{
    const BaseProject* project = GetProject();
    if (!project)
        return;

    // The corners are ordered before they are clamped. Slicing and the block limit then work on a
    // box inside the data, and `SetShowRoi` comes after them because it hands the final `m_box` to
    // the octree and the renderer.
    m_box = RegionBox::Clamp(RegionBox::Span(a, b), GetBounds(*project));
    if (m_is2DSegmentationMode)
    {
        Perform2DSegmentationSlice();
        LimitRoiForFixedResolutionLevel();
    }
    SetShowRoi(show);
    NotifyCountingOfRoiChange();
}

void ROIManager::ResetROI()
{
    if (!GetProject())
        return;

    SetRoiBB(glm::vec3(0), glm::vec3(0), false);
    // The next update sends the box to the session.
    m_performRoi = true;
    ResetCurrentMask();
    m_session.client->UpdateROI({glm::vec3(0), glm::vec3(0)}, false, false);
}

void ROIManager::SetShowRoi(bool show)
{
    m_showRoi = show;
    BaseProject* project = GetProject();
    if (!project)
        return;

    // The option also shows the masks, so it stays on for one that is being edited.
    const dvrPtr dvr = project->GetDVR().lock();
    project->GetRenderSchemes()->GetCurrentRender()->EnableOption("ROI", show || dvr->GetMaskDirty(), false);
    if (show)
        RestrictVolumeToBox(*project);
    else
        dvr->SetROIBox(glm::vec3(0), glm::vec3(0), true);
}

void ROIManager::RestrictVolumeToBox(BaseProject& project) const
{
    // The octree takes the box in project coordinates, the renderer in fractions of the volume.
    // Both must get the same box.
    project.GetOctree()->SetRoi(m_box.first, m_box.second);
    const auto [min, max] = RegionBox::Normalize(m_box, GetBounds(project));
    project.GetDVR().lock()->SetROIBox(min, max, false);
}

/// Proofreading regions that were computed for the last box no longer apply.
void ROIManager::NotifyCountingOfRoiChange() const
{
    const BaseProject* project = GetProject();
    // In other states there is nothing to reset, and the proofreader is left alone.
    if (!project || project->GetCountingPointManager()->GetState() != CountingPointManager::Counting)
        return;
    project->GetCountProofreader()->Reset();
    project->GetCountingPointManager()->SetAreMenusDirty({true, true});
}

void ROIManager::SetIsRoiDrawn(bool drawn)
{
    m_isRoiDrawn = drawn;
    m_is2DSegmentationMode = false;
}

void ROIManager::SetColocChannels(int index, int channel)
{
    // The check guards the element access: with any other index both channels stay as they are.
    if (QZCHECK(index == 0 || index == 1, "Two channels are compared."))
        m_colocChannels[index] = channel;
}

// Dragging

void ROIManager::DragCorner(glm::vec3 position)
{
    const BaseProject* project = GetProject();
    if (!project)
        return;

    if (IsIndexOf(m_highlightedCornerIndex, m_corners))
    {
        const auto [lowest, highest] = GetBounds(*project);
        const glm::vec3 dragged = glm::clamp(position, lowest, highest);
        // The opposite corner has all three bits flipped, which is the same as subtracting from
        // the highest index: 5 (101) gives 2 (010). It stays fixed, and must be read before
        // `m_box` and the index change.
        const glm::vec3 opposite = RegionBox::GetCorner(m_box, RegionBox::k_cornerCount - 1 - m_highlightedCornerIndex);
        const std::optional<int> sliceAxis = GetSliceAxis();
        const aabbf former = std::exchange(m_box, RegionBox::Span(dragged, opposite));
        KeepAxis(m_box, former, sliceAxis);

        // The dragged point may have passed the fixed one, so its index is built anew: a bit is
        // set where the point is now on the upper side. On the slice axis the bit stays 0, as the
        // extent there was put back. Without a slice axis the comparison with the empty optional
        // is true for each axis.
        m_highlightedCornerIndex = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (axis != sliceAxis && dragged[axis] > opposite[axis])
                m_highlightedCornerIndex |= RegionBox::GetCornerBit(axis);
        }
        NotifyCountingOfRoiChange();
    }
    // Applies also when no corner is highlighted. Run after the drag, as a larger box may touch
    // more blocks than fit.
    if (project->GetOctree()->GetIsLevelFixed())
        LimitRoiForFixedResolutionLevel();
}

void ROIManager::DragEdge(glm::vec3 position)
{
    const BaseProject* project = GetProject();
    if (!project || !IsIndexOf(m_highlightedEdgeIndex, m_edges))
        return;

    const aabbf bounds = GetBounds(*project);
    const glm::vec3 midpoint = RegionBox::GetMidpoint(RegionBox::GetEdge(m_box, m_highlightedEdgeIndex));
    // The limits are the room left below and above the box. As the box lies within the data, the
    // lower one is at most 0 and the upper at least 0, so the box moves without changing size.
    glm::vec3 shift = glm::clamp(position - midpoint, bounds.first - m_box.first, bounds.second - m_box.second);

    if (const std::optional<int> axis = GetSliceAxis())
    {
        const float voxel = GetVoxelSize(*project)[*axis];
        // A slice moves by whole voxels. With a voxel of 0.5, a shift of 0.6 is 1.2 voxels and
        // becomes 0.5; a box that began at 2.0 above the lower end then begins at 2.5, has 5
        // voxels below it, and is slice 6.
        shift[*axis] = std::round(shift[*axis] / voxel) * voxel;
        m_2DSegmentationSliceNumber = CountVoxelsBelow(*project, *axis, m_box.first[*axis] + shift[*axis]) + 1;
        m_areMenusDirty = {true, true};
    }
    m_box = {m_box.first + shift, m_box.second + shift};
    NotifyCountingOfRoiChange();
}

void ROIManager::LimitRoiForFixedResolutionLevel()
{
    const BaseProject* project = GetProject();
    if (!project)
        return;

    const OctreeDriver& octree = *project->GetOctree();
    const aabbf bounds = GetBounds(*project);
    // Each level halves the block's edge: at level 3 a block is an eighth of the data's extent on
    // each axis.
    const glm::vec3 blockSize = (bounds.second - bounds.first) * std::exp2(-float(octree.GetFixedLevel()));
    // Below level 1 the box is left alone. A flat volume would give blocks of size 0, which cannot
    // divide a box.
    if (octree.GetFixedLevel() < 1 || glm::any(glm::equal(blockSize, glm::vec3(0))))
        return;

    const aabbf former = m_box;
    m_box = RegionBox::Clamp(RegionBox::ShrinkToBlocks(m_box, blockSize, octree.GetMaxCachedBlockCount()), bounds);
    // Shrinking works on all axes, but a slice has to stay one voxel thick.
    KeepAxis(m_box, former, GetSliceAxis());
}

// 2-D segmentation

std::optional<int> ROIManager::GetSliceAxis() const { return m_is2DSegmentationMode ? GetImagingAxis() : std::nullopt; }

void ROIManager::SetIs2DSegmentationMode(bool on)
{
    m_is2DSegmentationMode = on;
    // Turning the mode off does not bring the handles of a locked box back.
    if (on)
        m_enableResizingForMaskOctree = false;
}

int ROIManager::Get2DSegmentationSliceCount() const
{
    const BaseProject* project = GetProject();
    const std::optional<int> axis = GetImagingAxis();
    // A count of 0 stands for no open project or no valid axis; `Perform2DSegmentationSlice` does
    // nothing then.
    return project && axis ? project->GetProjectFile().GetProjectDimensionsInUnitVoxels()[*axis] : 0;
}

void ROIManager::Set2DSegmentationSlice(int slice)
{
    // With 100 slices, 0 becomes 1 and 250 becomes 100. The comparison is unsigned, so a negative
    // number counts as very large and also gives 100. With no slices the result is 1.
    m_2DSegmentationSliceNumber = std::max(1, int(std::min<unsigned>(slice, Get2DSegmentationSliceCount())));
    m_areMenusDirty = {true, true};
}

void ROIManager::Perform2DSegmentationSlice()
{
    const std::optional<int> axis = GetSliceAxis();
    const int sliceCount = Get2DSegmentationSliceCount();
    // A count above 0 also proves that a project is open, which is why `GetProject` is
    // dereferenced below without a test.
    if (!axis || sliceCount == 0)
        return;

    const BaseProject& project = *GetProject();
    const float voxel = GetVoxelSize(project)[*axis];
    m_2DSegmentationSliceNumber = std::clamp(m_2DSegmentationSliceNumber, 1, sliceCount);
    // Slice 3 with a voxel of 0.5 and data from 10 spans 11 to 11.5. The other two axes keep their
    // extent.
    m_box.first[*axis] = float(m_2DSegmentationSliceNumber - 1) * voxel + GetBounds(project).first[*axis];
    m_box.second[*axis] = m_box.first[*axis] + voxel;
    // A locked box belongs to the selected region, so that region's kept corners follow the slice.
    if (m_locked)
        m_store->SaveCorners({m_selectedRoiID, m_box});
}

// Measurements

bool ROIManager::IsRoiValid() const
{
    // A box of exactly two voxels may measure 1.9995 after the division, and still passes the
    // limit of 1.999.
    constexpr glm::vec3 k_leastVoxels(2 - k_roundingTolerance);
    const BaseProject* project = GetProject();
    return !m_showRoi || !project ||
           !glm::any(glm::lessThan(GetROIDimensions() / GetVoxelSize(*project), k_leastVoxels));
}

ROIManager::aabbf ROIManager::GetNormalizedRoiForMarchingCubes() const
{
    const BaseProject* project = GetProject();
    return m_showRoi && project ? RegionBox::Normalize(m_box, GetBounds(*project)) : aabbf(glm::vec3(0), glm::vec3(1));
}

uint64_t ROIManager::GetROIDataSize(int id, ProjectIO::Channels channels) const
{
    const BaseProject* project = GetProject();
    const RoiMeta* region = FindRegion(id);
    // An unknown id gives 0 bytes, not the size of the current box.
    if (!project || (id != 0 && !region))
        return 0;

    const aabbf& box = id == 0 ? m_box : region->bb;
    const glm::dvec3 voxels = glm::abs(box.second - box.first) / GetVoxelSize(*project);
    const Raster::DataType type = DataTypeAndChannelToRasterType(project->GetProjectFile().GetDataType(), channels);
    // The product is taken in double, as float is exact only up to about 16.7 million. A box of
    // 512 x 512 x 100 voxels with 2 frames and 2 bytes per voxel gives 104,857,600.
    return uint64_t(
        std::round(voxels.x * voxels.y * voxels.z * project->GetFrameCount() * double(Raster::GetBytesPerVoxel(type))));
}

std::string ROIManager::ConvertROIDataSizeToString(uint64_t bytes)
{
    // Must run from the largest unit down, since the first one that is exceeded is taken:
    // 2,500,000 bytes become 2.50 in MB.
    static constexpr std::pair<double, const char*> k_units[] = {
        {1e12, " TB"}, {1e9, " GB"}, {1e6, " MB"}, {1e3, " KB"}};
    for (const auto& [size, unit] : k_units)
    {
        // Strictly greater, so exactly 1000 bytes are still given in B.
        if (double(bytes) > size)
            return ZR::Format("%.2f %s", double(bytes) / size, unit);
    }
    return ZR::Format("%.2f %s", double(bytes), " B");
}
