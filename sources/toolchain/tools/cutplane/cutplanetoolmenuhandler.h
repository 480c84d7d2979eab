#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

#include <memory>

class CutPlane;
class VoxelProject;

/// The cut plane tool's menu: a settings tab (planes or slabs, the slab's width, the raw data patch and its size, the
/// orthogonal patches, the angle of the plane in the hand, snapping, the head slab) and a tab that lists the current
/// volume's cuts, selects one and deletes one held for a second. The menus of the two hands keep in step through the
/// volume's `CutPlaneManager`. Frame thread only.
class CutPlaneToolMenuHandler : public ToolMenuHandler
{
public:
    enum Tab
    {
        Settings,
        Cuts
    };

    explicit CutPlaneToolMenuHandler(Tool* tool);
    ~CutPlaneToolMenuHandler() override;

    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { m_holds.CancelAll(m_menu); }

    /// Clamps the width to what the current volume allows, keeps it and shows it. Nothing without a volume.
    void SetSlabWidth(float width);
    /// Has this menu rebuilt at its next update, and the other hand's too.
    void RequestRebuild(bool rebuild);
    void SetShowPatchCheckbox(bool checked);
    void SetSlabClippingCheckbox(bool checked);
    void RefreshMenu();
    int GetSelectedTab() const { return m_tabs.GetSelected(); }

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

private:
    using Handler = void (CutPlaneToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&);

    bool IsRightHand() const;
    CutPlane* GetLogic() const;
    void MarkOtherMenuDirty();
    void FollowDirtyFlags(VoxelProject& project);
    void RefreshCutList(VoxelProject* project);
    void RefreshSettings(VoxelProject* project);
    void ShowSlabWidth(const VoxelProject& project, float width);
    bool DeleteCut(int index);

    void SelectTab(const ZR::BasicEvents::GUIAction& event);
    void SelectCut(const ZR::BasicEvents::GUIAction& event);
    void ShowAll(const ZR::BasicEvents::GUIAction& event);
    void ReleaseDelete(const ZR::BasicEvents::GUIAction& event);
    void SetSlabClipping(const ZR::BasicEvents::GUIAction& event);
    void SetHeadSlab(const ZR::BasicEvents::GUIAction& event);
    void SetSlabWidthFromSlider(const ZR::BasicEvents::GUIAction& event);
    void SetDataPatch(const ZR::BasicEvents::GUIAction& event);
    void SetOrthogonalPatches(const ZR::BasicEvents::GUIAction& event);
    void SetPatchSize(const ZR::BasicEvents::GUIAction& event);
    void SetSnapToAxis(const ZR::BasicEvents::GUIAction& event);
    void SetAngleOffset(const ZR::BasicEvents::GUIAction& event);

    std::unique_ptr<GUIActor> m_itemTemplate;
    MenuTabs m_tabs;
    HoldButtons m_holds;
    bool m_rebuildRequested = false;
    bool m_refreshedWithoutProject = false;
};
