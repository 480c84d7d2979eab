/*
 * Declares the handler that links the counting tool's menu to the current project. The base class
 * calls in through the overrides for loading, presses, events and updates; events are passed on to
 * private handlers of one common signature, and buttons that must be held go through m_holds.
 * Nothing about the project is cached here: the methods fetch the current one or are given it.
 */
#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

#include <string>

class CountingPointManager;
class CountingToolScene;
class VoxelProject;

/// The counting tool's menu: the colour and the visibility of points, automatic counting, and proofreading sessions.
/// The menus of the two hands keep in step through the manager's pair of dirty flags.
class CountingToolMenuHandler : public ToolMenuHandler
{
public:
    explicit CountingToolMenuHandler(Tool* tool);

    void Update(float seconds) override;
    // Ends holds still in progress, so that none completes after the tool is put away.
    void OnPutAway() override { m_holds.CancelAll(m_menu); }
    bool WantsWristMenuActions() const override { return true; }

    /// Whether the menu is built and on the tab of automatic counting.
    bool IsShowingAutomatedTab() const;

    // The order must match the list given to m_tabs in the constructor, because the selected index
    // is compared with these values.
    enum Tab
    {
        Manual,
        Automated,
        Proofread
    };

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

private:
    using Handler = void (CountingToolMenuHandler::*)(const ZR::BasicEvents::GUIAction&, VoxelProject&);

    // May return null; callers test it and fall back to colour 0 or do nothing.
    CountingToolScene* GetScene() const;
    int GetPlacingColor() const;
    void KeepVrOn();
    void FillChoices(const VoxelProject* project);
    void ApplyTab();
    void ShowAutomatedTab();
    void ShowProofreadTab();
    void RefreshProofreadButtons();
    void ShowStride(const VoxelProject& project, int stride);
    void FollowOtherHand();
    void MarkOtherHand();
    void AddOtherHandsMark(const std::function<void(CountingPointManager&, std::pair<bool, bool>)>& set);
    // Returns false, without running the action, when there is no current project.
    bool Complete(const std::function<void(VoxelProject&)>& action);

    // These handlers all match the Handler type, even where an argument goes unused, so that one
    // table can hold them.
    void SelectColor(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowPoints(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowOutsideRegion(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void RefreshBothMenus(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void CreateRegionWithPoints(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void SetKernelSize(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void SelectChannel(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void SelectResolution(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void SetVrOff(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowLastResult(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void SetStride(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowRegionOverlap(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowAllProofPoints(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);
    void ShowProofOutput(const ZR::BasicEvents::GUIAction& event, VoxelProject& project);

    MenuTabs m_tabs;
    // Its callbacks capture this handler, so it must not outlive it; as a member it does not.
    HoldButtons m_holds;
};
