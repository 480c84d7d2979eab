/*
 * Keeps an unstacked copy of the presenter's menu and draws it, together with the radial menus of
 * other users, from the poses that the session shares. `Follow` swaps the copy when the menu
 * changes, `PreDraw` places the display and renders the copy's view, and `Draw` then puts the
 * result before a camera. Since the copy never enters the stack, `DropState` does the clearing up
 * that the machine does for its own states.
 */
#include "menustates/menumirror.h"

#include "configsettings/configmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "inputmanager/inputmanager.h"
#include "menustates/menuhost.h"
#include "menustates/menustack.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "statesync/worldstate.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiloader.h"

#include <utility>

namespace
{
constexpr float k_rayGap = 0.05f, k_rayWidth = 0.002f;
constexpr int k_allRadialSections = 31;
} // namespace

MenuMirror::MenuMirror(MenuStack& stack, VirtualDisplay* display)
    : m_stack(stack), m_host(stack.GetHost()), m_display(display), m_views(display)
{
    m_left.controller = std::make_shared<ZR::VR::IController>("left", 0);
    m_right.controller = std::make_shared<ZR::VR::IController>("right", 1);
    // Right comes first here and in the pointer indices of `PreDraw`, although the controllers
    // above are numbered from the left.
    m_display->SetControllers(m_right.controller, m_left.controller);
}

MenuMirror::~MenuMirror() { DropState(); }

void MenuMirror::Follow(int user, MenuId id)
{
    // The user later indexes arrays with one entry per slot, and a shared value's high byte can be
    // as large as 255.
    if (user < 0 || user >= int(StateSync::k_userSlotCount))
        return;
    // Stored even if the menu stays the same: when another user presents with the same menu open,
    // the copy is kept and only the pointers change their source.
    m_user = user;
    if (m_state && m_state->GetMenuId() == id)
        return;

    DropState();
    m_state = m_stack.MakeMenuState(id);
    if (!m_state)
        return;
    // The stack is lent before `Load`, because layouts and key bindings reach the host through it.
    m_state->SetStack(m_stack);
    m_state->Load();
    // Hiding comes after the load, so that it also unsubscribes the widgets that were just built.
    m_state->Hide();
}

void MenuMirror::Rebuild()
{
    // Read before the drop destroys the state. With no state left, `Follow` cannot return early
    // for an unchanged menu, and so loads it again.
    const MenuId id = m_state->GetMenuId();
    DropState();
    Follow(m_user, id);
}

void MenuMirror::DropState()
{
    // The view borrows the tree, so it must let go before the state that owns the widgets is
    // destroyed.
    m_views.SetActor(DisplayView::Main, nullptr);
    if (!m_state)
        return;
    m_host.GetInputManager()->RemoveKeyCallbacks(m_state.get());
    m_state->OnRemoved();
    m_state.reset();
}

bool MenuMirror::IsShown() const { return m_state && m_user != m_host.GetSessionServices().client->GetUserId(); }

void MenuMirror::PreDraw()
{
    if (!IsShown())
    {
        m_placed = false;
        return;
    }

    // False only in the first frame that a menu is shown; from the second one on, the shared
    // transform is used.
    if (std::exchange(m_placed, true))
    {
        const StateSync::WorldValues& values = m_host.GetSessionServices().world->Values();
        m_display->SetHandleObjectTransform(glm::mat4(values.narrationMenuTransform));
        DrawPointer(glm::mat4(values.rightHandleTransforms[m_user]), 0);
        DrawPointer(glm::mat4(values.leftHandleTransforms[m_user]), 1);
    }
    else
    {
        // The shared place is still that of the last menu: too small to see until the new one arrives.
        m_display->SetHandleObjectTransform(glm::mat3(0.001f));
    }

    // A menu of the project is empty until the project that the session shares has opened here too.
    if (!m_state->GetWidgets())
        Rebuild();

    m_views.SetActor(DisplayView::Main, m_state->GetWidgets());
    m_views.Layout(0);
    m_views.RenderRoomPanels();
}

void MenuMirror::DrawPointer(const glm::mat4& hand, int index)
{
    // Column 3 of the matrix is the hand's position, and the ray runs along its negative z axis.
    const glm::vec3 origin = hand[3], direction = -hand[2];
    const float distance = m_display->GetIntersection(origin, direction, index).distance;
    if (distance <= 0)
        return;

    const glm::ivec4 color = GUILoader::GetInstance().GetColorVariable("Accent") * 255.0f;
    m_host.GetSceneServices().geometry->DrawLine(nullptr, origin + k_rayGap * direction, origin + distance * direction,
                                                 0, k_rayWidth, color);
}

void MenuMirror::Draw(ZR::Camera* camera)
{
    if (IsShown())
        m_display->Draw(camera, true);

    const MultiplayerClient& client = *m_host.GetSessionServices().client;
    // A narration that plays shows its narrator's radial menus, as slot 0.
    const bool isPlaying = m_host.GetNarrationStatus()->IsPlaying();
    if (client.GetState() != MultiplayerClient::Connected && client.GetState() != MultiplayerClient::Paused &&
        !isPlaying)
        return;
    for (uint32_t user = 0; user < StateSync::k_userSlotCount; ++user)
    {
        // A narration's slot 0 is drawn whatever the client mask holds, and even if this user's
        // own id is 0.
        const bool isNarrator = isPlaying && user == 0;
        // With a mask of 5, binary 101, users 0 and 2 are in the session; this user's own menus
        // are left out.
        if (isNarrator || ((client.GetClientSlots() >> user & 1) && int(user) != client.GetUserId()))
            DrawRadialMenus(camera, user);
    }
}

void MenuMirror::DrawRadialMenus(ZR::Camera* camera, uint32_t user)
{
    PoseRadialMenu(false, user);
    PoseRadialMenu(true, user);
    if (m_left.radialPoses[user] || m_right.radialPoses[user])
        m_display->Draw(camera, false);

    // One pair of views serves all users in turn. `PoseRadialMenu` does not touch the view of a
    // closed menu, so without this the next user would inherit an open one.
    m_display->SetViewVisible(DisplayView::RemoteLeftRadial, false);
    m_display->SetViewVisible(DisplayView::RemoteRightRadial, false);
}

void MenuMirror::PoseRadialMenu(bool right, uint32_t user)
{
    const StateSync::WorldValues& values = m_host.GetSessionServices().world->Values();
    RemoteHand& hand = right ? m_right : m_left;
    std::optional<glm::mat4>& opened = hand.radialPoses[user];
    // A closed menu forgets its pose, so that reopening it takes the hand's pose afresh. For user
    // 1 and a mask of 6, 6 >> 1 & 1 is 1: open.
    if (!((right ? values.areRightRadialMenusOpen : values.areLeftRadialMenusOpen) >> user & 1))
        return opened.reset();

    const glm::mat4 pose = right ? values.rightHandleTransforms[user] : values.leftHandleTransforms[user];
    // Recorded once per opening: the menu stays where it was opened, while the controller below
    // follows the hand.
    if (!opened)
        opened = pose;

    const ZR::VRWorldTransform& world = *m_host.GetSceneServices().world;
    hand.controller->SetPosition(world.InverseTransformPoint(pose[3]));
    hand.controller->SetTransform(world.InverseTransformMatrix(glm::mat3(pose)));

    m_display->SetViewVisible(right ? DisplayView::RemoteRightRadial : DisplayView::RemoteLeftRadial, true);
    m_display->SetActiveRadialSections(right, k_allRadialSections);
    m_display->SetSelectedRadial(right ? values.rightRadialMenuSelections[user] : values.leftRadialMenuSelections[user],
                                 right);
    m_display->SetRadialTransform(*opened, right);
}
