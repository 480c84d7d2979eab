#pragma once

#include "menustates/channelmenu.h"
#include "menustates/menustack.h"
#include "menustates/menustate.h"
#include "menustates/menuviews.h"
#include "menustates/toolmenuset.h"
#include "zrframework/zrscreenbuffersizes.h"

#include <memory>
#include <vector>

class ChannelMenu;
class Core;
class MenuMirror;
class ToolchainControls;
class VirtualDisplay;
struct SessionServices;

/// Owns the menus: a stack of states of which the top one is shown on the virtual display. Answers the menu button and
/// tells a session which menu is open. Frame thread only.
///
/// The stack reads: root, main menu, viewer (which holds the open project), and the viewer's menus.
class MenuStateMachine : public MenuStack
{
public:
    explicit MenuStateMachine(VirtualDisplay* display);
    ~MenuStateMachine() override;

    /// The display for the menus of other users. Before `Init`.
    void SetMirrorDisplay(VirtualDisplay* display);
    /// The machine reaches the application through the host; it only lends the `Core` on to its states, which still
    /// reach it through `GetCore`. Both outlive the machine.
    void Init(Core* core, MenuHost& host);
    /// The band of channel boxes on the wrist. After `Init`.
    void SetWristMenu(std::unique_ptr<ChannelMenu> menu);

    /// Hides the top state and loads a new one above it.
    template <class State, class... Arguments>
    State* PushState(Arguments&&... arguments)
    {
        return static_cast<State*>(Push(std::make_unique<State>(this, std::forward<Arguments>(arguments)...)));
    }
    /// Pushes the state that `CreateMenuState` makes for the id, if it makes one.
    MenuState* OpenMenu(MenuId id) override;
    /// The state is destroyed in the next `Update`, so it may pop itself.
    void PopState();
    /// Destroys every state at once, and so closes the projects. The caller pushes a root state afterwards.
    void ClearStates();
    /// Clears the stack, and pushes a root state.
    void ResetToRoot();
    /// Pops states for as long as the top one shows a menu.
    void PopOpenMenus();

    MenuState* GetCurrentState() const override { return m_states.empty() ? nullptr : m_states.back().get(); }
    bool AreMenusOpen() const;
    bool IsCurrentMenu(MenuId id) const;
    /// Whether such a state is anywhere on the stack.
    bool HasMenu(MenuId id) const;
    bool IsAtRoot() const { return m_states.size() == 1; }
    /// How many states the stack holds.
    size_t GetDepth() const { return m_states.size(); }
    /// A project is open and no menu covers it.
    bool IsAtProjectRoot() const { return m_states.size() == 3 && IsCurrentMenu(MenuId::Viewer); }
    bool IsAtVolumeMenu() const { return m_states.size() == 4 && IsCurrentMenu(MenuId::VolumeActions); }

    /// The menu button of a controller.
    void OnMenuButton();
    /// A Control key: the same, but it also works in demo mode.
    void OnMenuKey();
    /// Whether the menu button is to be ignored now: in demo mode, unless it came from a Control key.
    bool IsMenuButtonLocked() const override;

    /// Builds the tool bar and the tool menu. After `Init`.
    void SetToolchain(std::shared_ptr<ToolchainControls> toolchain);
    /// Gives a hand the tool, and shows that tool's menu. An unknown name is ignored.
    void SelectTool(bool rightHand, const std::string& toolName);
    /// Borrows the tree until it is replaced.
    void SetRadialMenu(GUIActor* menu, bool rightHand);
    /// A project has been opened or attached: the wrist menu and the tools start afresh.
    void OnProjectChanged();
    /// Has the tool menus start afresh, as for a new project, at the next `Update`.
    void SetToolbarDirty(bool dirty) { m_toolbarDirty = dirty; }
    ChannelMenu* GetWristMenu() const { return m_wristMenu.get(); }

    void SyncMultiplayerMenuState();
    /// Follows a `narrationMenuState`: shows that user's menu on the mirror display.
    void SetMirrorMenuState(uint16_t value);

    void SetViewportSize(const ZR::ScreenBufferSizes& sizes);
    void Update(float seconds, ZR::Camera* camera);
    /// These two render the widgets into the views of the displays.
    void PreDrawGUI();
    void PreDrawMirror();
    /// These three draw for one eye.
    void DrawGUI(ZR::Camera* camera);
    void DrawRemoteMenus(ZR::Camera* camera);
    void NonGUIDraw(ZR::Camera* camera);

    Core* GetCore() const { return m_core; }
    MenuHost& GetHost() const override { return *m_host; }
    std::unique_ptr<MenuState> MakeMenuState(MenuId id) override;
    bool ResetDisplayPosition() override;
    VirtualDisplay* GetDisplay() const { return m_display; }
    /// The trees shown on the user's display. The main view's is the top state's; the others are their owners' to set.
    MenuViews& GetViews() { return m_views; }
    MenuMirror& GetMirror() { return *m_mirror; }

private:
    MenuState* Push(std::unique_ptr<MenuState> state);
    std::unique_ptr<MenuState> RemoveTop();
    void DestroyPoppedStates();
    bool IsMirrored() const;
    SessionServices Session() const;
    void ShareMenusOpen();

    std::vector<std::unique_ptr<MenuState>> m_states;
    std::vector<std::unique_ptr<MenuState>> m_poppedStates;
    Core* m_core = nullptr;
    MenuHost* m_host = nullptr;
    VirtualDisplay* m_display;
    VirtualDisplay* m_mirrorDisplay = nullptr;
    MenuViews m_views;
    std::unique_ptr<MenuMirror> m_mirror;
    std::unique_ptr<ToolMenuSet> m_toolMenus;
    std::unique_ptr<ChannelMenu> m_wristMenu;
    bool m_topHadWidgets = false;
    bool m_toolbarDirty = false;
    bool m_isMenuKeyPressed = false;
};

/// The state that shows the menu, not yet loaded; null for an id that names no menu.
std::unique_ptr<MenuState> CreateMenuState(MenuId id, MenuStateMachine* machine);
