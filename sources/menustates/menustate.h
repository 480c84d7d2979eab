#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class GUIActor;
class InputManager;
class MenuStack;
class MenuStateMachine;
class VoxelProject;

namespace ZR
{
class Camera;
}

/// What other users of a session are told is open. The values are sent to peers and recorded.
enum class MenuId : uint8_t
{
    None,
    Main,
    Config,
    VolumeActions,
    ColorSwitch,
    TransferFunction,
    Help,
    Viewer,
};

/// One screen of the menus: a tree of widgets, the handlers of their actions, and key bindings. Frame thread only.
///
/// A state is made, stacked and destroyed by the `MenuStateMachine`, which lends it the stack before it loads. One that
/// mirrors another user's menu is loaded and drawn, but stays hidden and is never updated; there may be no project open
/// then.
class MenuState : public ZR::EventReceiver<ZR::BasicEvents::GUIAction>
{
public:
    using GUIAction = ZR::BasicEvents::GUIAction;
    using Handler = std::function<void(const GUIAction&)>;

    explicit MenuState(MenuStateMachine* machine);
    ~MenuState() override;

    /// By the machine, before `Load`; borrowed for the state's life.
    void SetStack(MenuStack& stack) { m_stack = &stack; }

    /// Builds the widgets, if the state has any, and registers the handlers.
    virtual void Load() = 0;
    /// The state has left the stack and hears nothing any more.
    virtual void OnRemoved() {}

    /// A hidden state hears no pointer, action or key.
    virtual void Hide();
    virtual void Show();

    // Each frame, for the top state.
    virtual void Update(float /*seconds*/, ZR::Camera* /*camera*/) {}
    virtual void PreDrawGUI() {}
    virtual void DrawGUI(ZR::Camera* /*camera*/) {}
    /// For the topmost state that wants it.
    virtual void NonGUIDraw(ZR::Camera* /*camera*/) {}
    virtual bool WantsNonGUIDraw() const { return false; }

    /// The menu button of a controller, or a Control key.
    virtual void OnMenuButton() {}
    virtual bool AreMenusOpen() const { return false; }
    virtual MenuId GetMenuId() const { return MenuId::None; }

    /// Null for a state that shows nothing.
    GUIActor* GetWidgets() const { return m_widgets.get(); }
    bool IsHidden() const { return m_eventsBlocked; }

    void EventReceiver_OnEvent(const GUIAction& event) override;

protected:
    /// Makes the layout the state's widgets, and subscribes the state to actions. False if the layout did not load.
    bool LoadLayout(const std::string& file, uint8_t actionMask = ZR::k_allEventGroups);
    /// Lets widgets that were added after `Load` hear the pointers, unless the state is hidden.
    void SubscribeWidgets();
    /// A handler may pop its own state, which lives until the machine's next update.
    void RegisterEvent(const std::string& action, Handler handler);
    /// For as long as the state is stacked, and only while it is shown.
    void BindKey(int key, int trigger, std::function<void()> callback);
    /// While the state is stacked, the recogniser listens for the commands of that `VoiceCmd::RuleSet`. A state that
    /// is not on the stack, such as a mirrored one, changes nothing.
    void ListenForRuleSet(int ruleSet);
    /// From `OnRemoved`.
    void StopListeningForRuleSet();

    MenuStack& GetStack() const { return *m_stack; }
    VoxelProject* GetCurrentProject() const;
    ZR::EventManager* GetEventManager() const;
    InputManager* GetInputManager() const;

    std::unique_ptr<GUIActor> m_widgets;
    MenuStateMachine* m_machine;

private:
    MenuStack* m_stack = nullptr;
    std::map<std::string, Handler> m_handlers;
    bool m_hasPushedRuleSet = false;
};
