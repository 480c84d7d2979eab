/*
 * Runs a stack of menu states and shows the top one's widgets on the display, while a mirror
 * object shows the menus of other users. Pushing hides the covered state and loads the new one;
 * popping shows the covered one again and parks the removed state until `Update`, so that a
 * handler running in it can finish. In a frame, `Update` settles the views, `PreDrawGUI` renders
 * them, and the drawing methods follow. `Init` must come before the first push, since loading and
 * subscribing go through the host.
 */
#include "menustates/menustatemachine.h"

#include "configsettings/configmanager.h"
#include "inputmanager/inputmanager.h"
#include "menustates/menuhost.h"
#include "menustates/menumirror.h"
#include "menustates/rootmenustate.h"
#include "multiplayer/multiplayerclient.h"
#include "statesync/worldstate.h"
#include "toolchain/toolchaincontrols.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrevents/keycodes.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <algorithm>
#include <ranges>
#include <utility>

MenuStateMachine::MenuStateMachine(VirtualDisplay* display) : m_display(display), m_views(display) {}

MenuStateMachine::~MenuStateMachine()
{
    // Without `Init` there is neither a host nor a mirror to take down.
    if (!m_host)
        return;
    m_toolMenus.reset();
    m_mirror.reset();
    ClearStates();
    DestroyPoppedStates();
    m_host->GetInputManager()->RemoveKeyCallbacks(this);
}

void MenuStateMachine::SetMirrorDisplay(VirtualDisplay* display) { m_mirrorDisplay = display; }

void MenuStateMachine::Init(Core* core, MenuHost& host)
{
    m_core = core;
    m_host = &host;
    m_mirror = std::make_unique<MenuMirror>(*this, m_mirrorDisplay);
    const auto onMenuKey = [this] { OnMenuKey(); };
    for (const int key : {ZR::KEY_LEFT_CONTROL, ZR::KEY_RIGHT_CONTROL})
        host.GetInputManager()->RegisterKeyCallback(key, ZR::ACTION_RELEASED, onMenuKey, this);
}

void MenuStateMachine::SetWristMenu(std::unique_ptr<ChannelMenu> menu) { m_wristMenu = std::move(menu); }

MenuState* MenuStateMachine::Push(std::unique_ptr<MenuState> state)
{
    // Asked before the new state joins the stack, as it would otherwise be the one returned and
    // hidden.
    if (MenuState* covered = GetCurrentState())
        covered->Hide();

    // The state is on top before it loads, because `ListenForRuleSet` does nothing for a state
    // that is not the current one.
    MenuState* top = m_states.emplace_back(std::move(state)).get();
    top->SetStack(*this);
    top->Load();
    // `Load` may itself push a further state, which hides this one; a covered menu must not be
    // subscribed to the pointers.
    if (GUIActor* widgets = top->GetWidgets(); widgets && !top->IsHidden())
        widgets->Subscribe(m_host->GetEventManager(), ZR::EVENT_GROUP_DESKTOP);
    SyncMultiplayerMenuState();
    return top;
}

MenuState* MenuStateMachine::OpenMenu(MenuId id)
{
    std::unique_ptr<MenuState> state = MakeMenuState(id);
    return state ? Push(std::move(state)) : nullptr;
}

std::unique_ptr<MenuState> MenuStateMachine::RemoveTop()
{
    MenuState& top = *m_states.back();
    if (GUIActor* widgets = top.GetWidgets())
        widgets->Unsubscribe();
    // A popped state may live on until the next update, so it is cut off from keys and events here
    // and not by its destruction.
    m_host->GetInputManager()->RemoveKeyCallbacks(&top);
    m_host->GetEventManager()->UnsubscribeAll(&top);
    top.OnRemoved();

    // Moved out before `pop_back`, so that the caller decides how long the state lives on.
    std::unique_ptr<MenuState> removed = std::move(m_states.back());
    m_states.pop_back();
    m_views.SetActor(DisplayView::Main, nullptr);
    return removed;
}

void MenuStateMachine::PopState()
{
    if (m_states.empty())
        return;

    m_poppedStates.push_back(RemoveTop());
    if (MenuState* uncovered = GetCurrentState())
        uncovered->Show();
    SyncMultiplayerMenuState();
}

void MenuStateMachine::ClearStates()
{
    // The returned pointer is dropped, so states are destroyed at once from the top down, and no
    // covered state is shown in between.
    while (!m_states.empty())
        RemoveTop();
}

void MenuStateMachine::ResetToRoot()
{
    ClearStates();
    PushState<RootMenuState>();
}

void MenuStateMachine::PopOpenMenus()
{
    // The test is repeated for each uncovered state, so popping ends at the first that shows no
    // menu, or on an empty stack.
    while (AreMenusOpen())
        PopState();
}

void MenuStateMachine::DestroyPoppedStates()
{
    while (!m_poppedStates.empty())
        m_poppedStates.pop_back();
}

bool MenuStateMachine::AreMenusOpen() const { return !m_states.empty() && m_states.back()->AreMenusOpen(); }

bool MenuStateMachine::IsCurrentMenu(MenuId id) const
{
    return !m_states.empty() && m_states.back()->GetMenuId() == id;
}

bool MenuStateMachine::HasMenu(MenuId id) const
{
    return std::ranges::any_of(m_states, [id](const auto& state) { return state->GetMenuId() == id; });
}

void MenuStateMachine::OnMenuButton()
{
    if (m_states.empty())
        return;
    m_states.back()->OnMenuButton();
    // Shared after the state has answered the button, since the answer may open or close menus.
    if (Session().client->IsActiveState())
        ShareMenusOpen();
}

void MenuStateMachine::OnMenuKey()
{
    // Visitors to an exhibit hold the controllers; whoever has the keyboard runs it.
    const bool wasPressed = std::exchange(m_isMenuKeyPressed, true);
    OnMenuButton();
    // Put back to its earlier value and not simply to false, so that a nested call does not end
    // the outer one's exemption from the lock.
    m_isMenuKeyPressed = wasPressed;
}

bool MenuStateMachine::IsMenuButtonLocked() const
{
    return !m_isMenuKeyPressed && ConfigManager::GetBoolVariable("demoMode");
}

SessionServices MenuStateMachine::Session() const { return m_host->GetSessionServices(); }

/// Whether others see this user's menu: in a recording, or as the presenter of a session.
bool MenuStateMachine::IsMirrored() const
{
    const MultiplayerClient& client = *Session().client;
    const int presenter = int(Session().world->Values().GetPresenter());
    return client.GetState() == MultiplayerClient::Recording ||
           (client.GetState() == MultiplayerClient::Connected && client.GetUserId() == presenter);
}

void MenuStateMachine::ShareMenusOpen()
{
    Session().client->UpdateAreMenusOpen(Session().world->Values().areMenusOpen, AreMenusOpen());
}

void MenuStateMachine::SyncMultiplayerMenuState()
{
    // Popping the last state leaves no top whose id could be sent.
    if (m_states.empty() || !IsMirrored())
        return;

    MultiplayerClient& client = *Session().client;
    // The user goes into the high byte and the menu into the low one: user 3 in `Help`, whose id
    // is 6, gives 3 * 256 + 6 = 774.
    client.UpdateNarrationMenuState(uint16_t(client.GetUserId() << 8 | int(m_states.back()->GetMenuId())));
    // A recording passes an empty mask of users, where `ShareMenusOpen` passes the shared one.
    if (client.GetState() == MultiplayerClient::Recording)
        client.UpdateAreMenusOpen(0, AreMenusOpen());
}

void MenuStateMachine::SetToolchain(std::shared_ptr<ToolchainControls> toolchain)
{
    // The old panels must leave the views before the new ones enter.
    m_toolMenus.reset();
    if (toolchain)
        m_toolMenus = toolchain->MakeMenus(*this);
}

void MenuStateMachine::SelectTool(bool rightHand, const std::string& toolName)
{
    if (m_toolMenus)
        m_toolMenus->SelectTool(rightHand, toolName);
}

void MenuStateMachine::SetRadialMenu(GUIActor* menu, bool rightHand)
{
    const int view = rightHand ? DisplayView::RightRadial : DisplayView::LeftRadial;
    m_views.SetActor(view, menu);
    m_views.Layout(view, 0);
}

void MenuStateMachine::OnProjectChanged()
{
    m_wristMenu->Rebuild();
    if (m_toolMenus)
        m_toolMenus->OnProjectChanged();
}

// Takes apart what `SyncMultiplayerMenuState` packs: 774 >> 8 is user 3, and 774 & 0xFF is menu 6.
// `Follow` checks the user, and an unknown menu yields no state.
void MenuStateMachine::SetMirrorMenuState(uint16_t value) { m_mirror->Follow(value >> 8, MenuId(value & 0xFF)); }

void MenuStateMachine::SetViewportSize(const ZR::ScreenBufferSizes& sizes) { m_display->SetScreenSize(sizes); }

void MenuStateMachine::Update(float seconds, ZR::Camera* camera)
{
    if (m_states.empty())
        return;

    m_states.back()->Update(seconds, camera);
    // The stack is looked at again, because the state's own update may have pushed or popped, and
    // may even have emptied it.
    GUIActor* widgets = m_states.empty() ? nullptr : m_states.back()->GetWidgets();
    m_views.SetActor(DisplayView::Main, widgets);
    m_wristMenu->Update();
    // The flag is cleared only if there are tool menus, so a request made before they are built
    // waits for them.
    if (m_toolMenus && std::exchange(m_toolbarDirty, false))
        m_toolMenus->OnProjectChanged();
    if (m_toolMenus)
        m_toolMenus->Update();
    m_views.Layout(seconds);
    m_display->SetEnabled(widgets != nullptr);
    // Triggered only in the update where widgets appear after none; going from one menu with
    // widgets to another leaves the display as it is.
    if (!std::exchange(m_topHadWidgets, widgets != nullptr) && widgets)
        m_display->TrigerFadeOut();
    // Must follow the top state's update, which may have popped its own state and has to return
    // before that is destroyed.
    DestroyPoppedStates();

    const MultiplayerClient& client = *Session().client;
    if (client.GetState() == MultiplayerClient::Connected && client.GetUserId() >= 0)
    {
        const uint32_t usersInMenus = Session().world->Values().areMenusOpen;
        // The shared mask is compared with the stack at every update, and the state is reported
        // again until both agree. For user 2, a mask of 4 gives 4 >> 2 & 1 = 1, which means open.
        if (bool(usersInMenus >> client.GetUserId() % StateSync::k_userSlotCount & 1) != AreMenusOpen())
            ShareMenusOpen();
    }
}

void MenuStateMachine::PreDrawGUI()
{
    MenuState* top = GetCurrentState();
    if (!top)
        return;

    // A controller's button may have changed the stack since the update.
    if (top->GetWidgets() != m_views.GetActor(DisplayView::Main))
    {
        // Only the main view is laid out again, with no time passing; the others keep their layout
        // from the update.
        m_views.SetActor(DisplayView::Main, top->GetWidgets());
        m_views.Layout(DisplayView::Main, 0);
        if (!m_topHadWidgets)
            m_display->TrigerFadeOut();
    }

    if (top->GetWidgets())
        m_views.RenderRoomPanels();
    m_views.RenderHandPanels();
    top->PreDrawGUI();

    // Sent in every frame with an open menu that others see, so that their mirrors can follow the
    // display.
    if (top->AreMenusOpen() && IsMirrored())
        Session().client->UpdateNarrationMenuTransform(m_display->GetHandleObjectTransfrom());
}

void MenuStateMachine::PreDrawMirror() { m_mirror->PreDraw(); }

void MenuStateMachine::DrawGUI(ZR::Camera* camera)
{
    MenuState* top = GetCurrentState();
    if (!top)
        return;

    // A handle menu needs the display even if the top state shows nothing; the second argument is
    // then false.
    if (top->GetWidgets() || m_display->HasHandleMenu())
        m_display->Draw(camera, top->GetWidgets() != nullptr);
    top->DrawGUI(camera);
}

void MenuStateMachine::DrawRemoteMenus(ZR::Camera* camera) { m_mirror->Draw(camera); }

void MenuStateMachine::NonGUIDraw(ZR::Camera* camera)
{
    // The root at the bottom is skipped. The search runs from the top down and ends at the first
    // state that wants to draw, so at most one does; an empty stack gives an empty range.
    for (const auto& state : m_states | std::views::drop(1) | std::views::reverse)
    {
        if (state->WantsNonGUIDraw())
            return state->NonGUIDraw(camera);
    }
}

std::unique_ptr<MenuState> MenuStateMachine::MakeMenuState(MenuId id) { return CreateMenuState(id, this); }

bool MenuStateMachine::ResetDisplayPosition() { return m_display->ResetPosition(); }
