#pragma once

#include "application/sceneservices.h"
#include "foundation/records/roimeta.h"
#include "foundation/voxels/raster.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <glm/glm.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BaseProject;
class DenseVoxelRenderer;
class GeometryRenderer;
class LabelTextureFactory;
class NarrationStatus;
class ProjectHost;
class RegionStore;
class TaskManager;

namespace ZR
{
class CollisionMesh;
}

/// A project's region of interest: the box that limits drawing, measuring and mask editing, and the stored regions,
/// each a box with the mask painted in it. Boxes are in the project's local coordinates.
///
/// It serves the loaded or the attached project of its host, and changes no box or mask while that is not open. Frame
/// thread only, but for `GetHasRunningTasks`. With the setting "demoMode" regions and masks are not stored or deleted.
class ROIManager : public ProjectFeature
{
public:
    using RoiMeta = Records::RoiMeta;
    using aabbf = RoiMeta::aabbf;
    using dvrPtr = std::shared_ptr<DenseVoxelRenderer>;

    /// Serves nothing until `Attach`.
    explicit ROIManager(bool forAttachedProject);
    /// Serves the projects that `core` holds, with the services that it lends.
    ROIManager(const ServiceLender* core, bool forAttachedProject);
    /// Waits until every mask that was saved is in the database, and abandons a mesh fill.
    ~ROIManager();

    /// Finishes tasks, draws the box, and keeps the session and the volume renderer in step with it.
    void Update(GeometryRenderer* renderer, BaseProject* project);
    /// Records the movie's key frame at the current time again, so that it holds the box as it is now.
    void UpdateKeyFrame();
    void DrawDimensionBillboard(LabelTextureFactory* labels, GeometryRenderer* renderer, BaseProject* project);

    // The box

    /// Any two opposite corners; they are moved into the data.
    void SetRoiBB(const glm::vec3& a, const glm::vec3& b, bool show = true);
    /// Clears the box and the mask.
    void ResetROI();
    /// Shrinks the box about its centre until the blocks of the fixed level that it touches fit the graphics card.
    void LimitRoiForFixedResolutionLevel();

    glm::vec3 GetMin() const { return m_box.first; }
    glm::vec3 GetMax() const { return m_box.second; }
    glm::vec3 GetROIDimensions() const { return m_box.second - m_box.first; }
    /// In fractions of the volume; all of it while no box is shown.
    aabbf GetNormalizedRoiForMarchingCubes() const;
    /// False for a shown box that is less than two voxels thick.
    bool IsRoiValid() const;
    /// The bytes of all time frames within a stored region, or with id 0 within the box.
    uint64_t GetROIDataSize(int id, ProjectIO::Channels channels) const;
    static std::string ConvertROIDataSizeToString(uint64_t bytes);

    /// Whether the box limits the volume.
    bool GetShowRoi() const { return m_showRoi; }
    void SetShowRoi(bool show);
    bool GetIsRoiDrawn() const { return m_isRoiDrawn; }
    /// Ends the 2-D segmentation.
    void SetIsRoiDrawn(bool drawn);
    /// A locked box belongs to a stored region, and has no handles.
    bool GetLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    /// Gives a locked box its handles back.
    bool GetEnableResizingForMaskOctree() const { return m_enableResizingForMaskOctree; }
    void SetEnableResizingForMaskOctree(bool enable) { m_enableResizingForMaskOctree = enable; }
    void SetDrawBoundingBox(bool draw) { m_drawBoundingBox = draw; }
    /// Has the next update send the box to the session.
    void SetPerformRoi(bool perform) { m_performRoi = perform; }

    // Handles, as last drawn; none while the box is hidden. An index of -1 is no handle.

    /// Bits 2, 1 and 0 of a corner's index choose the upper side in x, y and z.
    std::vector<glm::vec3> GetRoiCorners() const { return m_corners; }
    std::vector<std::pair<glm::vec3, glm::vec3>> GetRoiEdges() const { return m_edges; }
    int GetHighlightedCornerIndex() const { return m_highlightedCornerIndex; }
    void HighlightCorner(int index) { m_highlightedCornerIndex = index; }
    int GetHighlightedEdgeIndex() const { return m_highlightedEdgeIndex; }
    void HighlightEdge(int index) { m_highlightedEdgeIndex = index; }
    /// Resizes the box. A corner that passes the opposite face becomes the corner on that side.
    void DragCorner(glm::vec3 position);
    /// Moves the whole box, so that the middle of the edge comes as near to `position` as the data allows.
    void DragEdge(glm::vec3 position);

    // 2-D segmentation: the box is one slice across the axis "imagingPlaneFor2DSegmentation". Slices count from 1.

    bool GetIs2DSegmentationMode() const { return m_is2DSegmentationMode; }
    void SetIs2DSegmentationMode(bool on);
    int Get2DSegmentationSliceCount() const;
    int Get2DSegmentationSliceNumber() const { return m_2DSegmentationSliceNumber; }
    /// The box stays where it is until `Perform2DSegmentationSlice`.
    void Set2DSegmentationSlice(int slice);
    void Perform2DSegmentationSlice();

    // Stored regions. A damaged record throws, and changes nothing.

    void InjectDB(ProjectIO::DBAccessor db);
    /// Stores the box as a new region, which becomes the selected one. With a negative id its masks may overlap.
    void SaveRoiMeta(bool negativeId = false);
    /// Takes the region off the list and deletes its mask, and unless `keepMeta` its record.
    void EraseROI(int id, bool keepMeta);
    /// Loads the region's box and mask. An id that no region has, such as 0, clears both.
    void SelectRoiByID(int id);

    int GetSelectedRoiID() const { return m_selectedRoiID; }
    int GetROICount() const { return static_cast<int>(m_roiList.size()); }
    /// The positive ids upwards, then the negative ones downwards.
    std::vector<RoiMeta> GetRoiList() const { return m_roiList; }

    // Masks

    /// Stores the mask as it is now under the selected region; one without edits deletes what was stored.
    void SaveRoiMask(bool updateMenus = false);
    /// Writes one node of the mask octree to its file.
    void SaveMaskBlock(int index, bool async);
    void ResetCurrentMask();
    /// Makes a new region of `box`, whose mask is the inside of a closed surface, and selects it in a later update.
    /// `voxelToMesh` takes a mask voxel's indices to the coordinates of `mesh`, which the task holds until it ends, so
    /// that the mesh may be rebuilt or removed meanwhile. Does nothing while a task is running.
    void MeshToMask(aabbf box, aabbf dataBounds, glm::mat4 voxelToMesh, dvrPtr dvr,
                    std::shared_ptr<const ZR::CollisionMesh> mesh);
    /// Clears, in place, the voxels whose data lies outside the thresholds stored for the active render. Changes
    /// nothing if there are none, or unless mask and data are of one size, and both R8 or both R16.
    static Raster ThresholdMask(Raster mask, Raster data, ProjectIO::DBAccessor db);
    /// From a save or a mesh fill until the update after it has ended.
    bool GetHasRunningTasks() const { return m_runningTaskCount != 0; }

    /// Ignores a pair that changes nothing, or repeats the last.
    void PushUndoIdPair(const glm::uvec2& pair);
    /// (0, 0) if there is none.
    glm::uvec2 PopUndoIdPair();
    void ClearUndoIdPairs() { m_undoIdPairs.clear(); }

    // What tools and menus keep here

    uint16_t GetMaskID() const { return m_maskID; }
    void SetMaskID(uint16_t id) { m_maskID = id; }
    /// 0 is painting.
    int GetMaskEditMode() const { return m_maskEditMode; }
    void SetMaskEditMode(int mode) { m_maskEditMode = mode; }
    int GetMaskDilateChannel() const { return m_maskDilateChannel; }
    void SetMaskDilateChannel(int channel) { m_maskDilateChannel = channel; }
    glm::ivec2 GetColocChannels() const { return m_colocChannels; }
    /// `index` is 0 or 1.
    void SetColocChannels(int index, int channel);
    bool GetShowDataSize() const { return m_showDataSize; }
    void SetShowDataSize(bool show) { m_showDataSize = show; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }
    /// Asks whoever shows the masks' volumes to have them counted.
    void SetNeedRunCountShader() { m_needRunCountShader = true; }
    /// Whether that was asked for since the last call.
    bool ResetNeedRunCountShader() { return std::exchange(m_needRunCountShader, false); }

    /// Waits for the masks being saved, and abandons a mesh fill. Call it before the project's database closes.
    void FinishTasks();

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;
    /// Finishes the mask work of the file that was open, and lets it go.
    void Unload() override;

    /// Null unless it is open.
    BaseProject* GetProject() const;
    /// The axis of the 2-D segmentation, while that is on.
    std::optional<int> GetSliceAxis() const;
    void RestrictVolumeToBox(BaseProject& project) const;
    void ApplyRoiToMeshes(BaseProject& project) const;
    void NotifyCountingOfRoiChange() const;

    void DrawBox(GeometryRenderer& renderer, BaseProject& project);
    void SendToSession(BaseProject& project);
    void ReceiveMasks(DenseVoxelRenderer& dvr) const;
    void ReceiveBox(BaseProject& project);

    const RoiMeta* FindRegion(int id) const;
    void ShowRegion(BaseProject& project, const RoiMeta& region, const Raster& mask);
    void AdoptMeshMask(const aabbf& box, const aabbf& dataBounds, const Raster& mask, DenseVoxelRenderer& dvr);

    BaseProject* m_project = nullptr;
    bool m_forAttachedProject;
    // What the manager reaches beyond its project; null without a window.
    SessionServices m_session;
    LabelTextureFactory* m_labels = nullptr;
    const NarrationStatus* m_narration = nullptr;
    /// Which projects are open, and their key frames.
    ProjectHost* m_host = nullptr;

    aabbf m_box{glm::vec3(0), glm::vec3(0)};
    bool m_showRoi = false;
    bool m_isRoiDrawn = false;
    bool m_locked = false;
    bool m_enableResizingForMaskOctree = false;
    bool m_drawBoundingBox = true;
    bool m_performRoi = false;
    bool m_is2DSegmentationMode = false;
    int m_2DSegmentationSliceNumber = 1;

    std::vector<glm::vec3> m_corners;
    std::vector<std::pair<glm::vec3, glm::vec3>> m_edges;
    int m_highlightedCornerIndex = -1;
    int m_highlightedEdgeIndex = -1;

    std::vector<RoiMeta> m_roiList;
    int m_nextRoiID = 1;
    int m_nextNegativeRoiID = -1;
    int m_selectedRoiID = 0;

    uint16_t m_maskID = 1;
    int m_maskEditMode = 0;
    int m_maskDilateChannel = 0;
    glm::ivec2 m_colocChannels{0};
    std::deque<glm::uvec2> m_undoIdPairs;
    bool m_showDataSize = false;
    bool m_needRunCountShader = false;
    std::pair<bool, bool> m_areMenusDirty{true, true};

    std::atomic<int> m_runningTaskCount = 0;
    std::atomic<bool> m_isShuttingDown = false;
    std::unique_ptr<TaskManager> m_taskManager;
    std::unique_ptr<RegionStore> m_store;
};
