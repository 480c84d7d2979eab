#pragma once

#include "menustates/toolmenuset.h"
#include "toolchain/menus/toolpanels.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

class MenuStateMachine;

/// The part of the `MenuStateMachine` with which tools are chosen: it keeps the tool bar, the tool menu and the
/// `Toolchain` in step, and the presenter's panels on the mirror display. Frame thread only.
class ToolMenus : public ZR::EventReceiver<ZR::BasicEvents::GUIAction>, public ToolMenuSet
{
public:
    ToolMenus(MenuStateMachine& machine, std::shared_ptr<Toolchain> toolchain);
    ~ToolMenus() override;

    void SelectTool(bool rightHand, const std::string& toolName) override;
    void OnProjectChanged() override;
    void Update() override;

private:
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event) override;
    void CloseToolMenu(bool rightHand);
    void ToggleDedicatedMode();
    void FollowPresenter();

    MenuStateMachine& m_machine;
    std::shared_ptr<Toolchain> m_toolchain;
    ToolPanels m_panels, m_mirrorPanels;
};
