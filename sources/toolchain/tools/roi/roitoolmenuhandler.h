#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

#include <memory>
#include <optional>

class DenseVoxelRenderer;
class Raster;
class RoiToolLogic;
class VoxelProject;

/// The region tool's menu: the list of regions and of the selected one's masks with the mask editing settings
/// (General), surfaces from the masks (Meshes), supervoxels (Auto-Seg) and segmentation slice by slice (2D Seg).
/// Changes in one hand's menu reach the other's through the region manager's pair of dirty flags. Frame thread only;
/// the supervoxels are computed on the task manager's workers.
class RoiToolMenuHandler : public ToolMenuHandler
{
public:
    explicit RoiToolMenuHandler(Tool* tool);
    ~RoiToolMenuHandler() override;

    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    void ResetForProject() override;
    bool WantsWristMenuActions() const override { return true; }
    bool WantsMenuStateActions() const override { return true; }

    /// Whether supervoxels are being computed, by either hand's menu.
    static bool IsSegmenting() { return s_segmenting; }

private:
    enum Tab
    {
        General,
        Meshes,
        AutoSeg,
        Slices
    };

    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

    RoiToolLogic* GetLogic() const;
    void MarkOtherMenuDirty() const;
    void Refresh();
    void RefreshModeLists(VoxelProject* project);
    void RefreshGeneralTab(VoxelProject* project);
    void RefreshRegionList(VoxelProject& project);
    void RefreshMasks(VoxelProject* project, bool masksOff);
    void SubscribeItems(GUIActor& list) const;
    void FollowDirtyFlags(VoxelProject& project);

    // General.
    void SetGeneralToggle(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SetBrush(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectRegionItem(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectMaskItem(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void ShowDataSize(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void DeselectRegion(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectMaskEditMode(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void EnableResizing(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectDilateChannel(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectDilateDirection(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectRegion(VoxelProject& project, int id);
    void ChooseMaskEditMode(VoxelProject& project, int mode);
    bool DeleteRegion(int id);
    bool DeleteMask(int id);
    bool Trim();
    void UpdateRegionDelete(float seconds);
    void TurnSpinner(float seconds);

    // Meshes, Auto-Seg and 2D Seg.
    void SetPositiveMask(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SelectMeshChannel(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void MeshBySegmentation(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SeparateComponents(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SimplifyMeshes(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SetMeshSlider(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void ShowSegmentationValue(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void ChooseImagingPlane(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void SetSlice(const ZR::BasicEvents::GUIAction& event, VoxelProject* project);
    void RefreshMeshesTab(VoxelProject* project);
    void RefreshSliceSlider();
    bool LaunchMeshes();
    void UpdateMeshCount(VoxelProject& project);
    bool LaunchSupervoxels();
    void InstallSupervoxels(const DenseVoxelRenderer* renderer, const Raster& labels);

    std::unique_ptr<GUIActor> m_regionTemplate;
    std::unique_ptr<GUIActor> m_maskTemplate;
    MenuTabs m_tabs;
    HoldButtons m_holds;
    bool m_refreshRequested = false;
    bool m_refreshedWithoutProject = false;
    bool m_maskSavePending = false;
    bool m_meshCountShown = false;
    /// The region whose delete button is held, and for how long; regions have ids of either sign but 0.
    int m_heldRegion = 0;
    float m_regionHeldSeconds = 0;
    int m_regionPointer = 0;
    float m_spinnerAngle = 0;
    /// A supervoxel computation holds on to this only weakly, and drops its result once the menu has gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();

    static bool s_segmenting;
};
