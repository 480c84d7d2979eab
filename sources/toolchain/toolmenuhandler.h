#pragma once

#include "toolchain/toolcomponent.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <memory>

class GUIActor;

/// The component that builds a tool's half of the tool menu, and hears its widgets while the tool is held.
class ToolMenuHandler : public ToolComponent,
                        public ZR::EventReceiver<ZR::BasicEvents::GUIAction>,
                        public ZR::EventReceiver<ZR::BasicEvents::GUIPress>
{
public:
    using ToolComponent::ToolComponent;

    /// Builds the menu and subscribes it, and the handler, with the mask of the tool's hand. The caller keeps the tree
    /// until `CloseMenu`. Null if the layout did not load.
    std::unique_ptr<GUIActor> OpenMenu();
    void CloseMenu();
    /// A tree for show: the handler neither hears nor changes it.
    std::unique_ptr<GUIActor> BuildMenuCopy();

    /// A project has been opened or attached. The menu need not be open.
    virtual void ResetForProject() {}
    virtual bool WantsWristMenuActions() const { return false; }
    virtual bool WantsMenuStateActions() const { return false; }

protected:
    /// Loads the layout, points `m_menu` at it and sets its widgets from the tool's state.
    virtual std::unique_ptr<GUIActor> LoadMenu() = 0;
    /// Loads the layout file and points `m_menu` at it, or at nothing if it did not load.
    std::unique_ptr<GUIActor> LoadLayout(const char* layout);
    virtual void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) = 0;
    virtual void OnMenuPress(const ZR::BasicEvents::GUIPress& /*event*/) {}

    GUIActor* m_menu = nullptr; ///< Null while the menu is closed.

private:
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event) final { OnMenuEvent(event); }
    void EventReceiver_OnEvent(const ZR::BasicEvents::GUIPress& event) final { OnMenuPress(event); }
};
