/*
 * Routes window input to the event manager, acting on some of it along the way. Keys act on
 * release, and a spin key that turned a project is not posted further. Mouse moves are converted
 * to a pointer position that is kept between events, because button events are aimed with the last
 * one. The virtual display setting then decides whether that pointer drives the menus or the
 * monitor laser.
 */
#include "application/desktopinput.h"

#include "application/monitorlaser.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "hud/hud.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrevents/keycodes.h"

using namespace ZR::BasicEvents;

void DesktopInput::OnKey(const OnKeyEvent& event)
{
    if (event.action == ZR::ACTION_RELEASED)
    {
        OnKeyReleased(event.key);
        // Without a loaded project the spin keys are not consumed, so their release is posted like
        // that of other keys. Their press is posted in either case.
        if (OnSpinKeyReleased(event.key))
            return;
    }
    m_core.GetEventManager()->Post(event);
}

void DesktopInput::OnKeyReleased(int key)
{
    VRSelector& selector = *m_core.GetVRSelector();
    switch (key)
    {
    case ZR::KEY_BACKSPACE:
        for (VoxelProject* volume : GetOpenVolumes(*m_core.GetProjectHost()))
            volume->ResetPositionInRoom();
        m_core.GetKeyFrameManager()->ResetCameraTransformation();
        break;
    case ZR::KEY_ESCAPE:
        selector.SetFullscreen(false);
        break;
    case ZR::KEY_V:
        selector.SetIsHidden(!selector.GetIsHidden());
        break;
    case ZR::KEY_O:
        ToggleDemoMode();
        break;
    }
}

bool DesktopInput::OnSpinKeyReleased(int key)
{
    BaseProject* project = m_core.GetProject();
    if (!project)
        return false;

    // In a session the server turns the project for everyone.
    const auto spinAboutZ = [&](bool spin) {
        MultiplayerClient& client = *m_core.GetMultiplayerClient();
        if (client.IsActiveState())
            client.UpdateSpinData(spin);
        // Tested apart from the active state: a client that is active but not yet Connected both
        // reports the spin and turns the project here, while a Connected one leaves the turning to
        // the server.
        if (client.GetState() != MultiplayerClient::Connected)
            project->SetRotateZ(spin);
    };

    switch (key)
    {
    case ZR::KEY_F6:
        project->SetRotateX(true);
        return true;
    case ZR::KEY_F7:
        project->SetRotateY(true);
        return true;
    case ZR::KEY_F8:
        spinAboutZ(true);
        return true;
    case ZR::KEY_F9:
        // One key stops all three axes. X and Y are stopped locally, while Z goes through the
        // session as it did when it started.
        project->SetRotateX(false);
        project->SetRotateY(false);
        spinAboutZ(false);
        return true;
    default:
        return false;
    }
}

void DesktopInput::ToggleDemoMode()
{
    const bool demoMode = !ConfigManager::GetBoolVariable("demoMode");
    ConfigManager::SetBoolVariable("demoMode", demoMode);
    if (demoMode)
        m_core.GetHUD()->ShowMessage("Demo mode activated. Press the O key on your keyboard to exit.", 3000, 0.0003f);
}

void DesktopInput::OnMouseMove(const OnMouseMoveEvent& event, const ZR::ScreenBufferSizes& sizes)
{
    m_core.GetEventManager()->Post(event);
    // A minimised window can report a height of zero, which is the divisor below. The raw event is
    // already posted, and the pointer keeps its last position.
    if (sizes.m_windowHeight <= 0)
        return;

    const glm::vec2 window(sizes.m_windowWidth, sizes.m_windowHeight);
    // The origin is the window's centre, y points up, and both axes are in units of half the
    // height. In a 1600 x 900 window the top right corner (1600, 0) becomes (1600, 900) / 900,
    // about (1.78, 1), and the centre becomes (0, 0).
    m_pointer = glm::vec2(2 * event.x - window.x, window.y - 2 * event.y) / window.y;

    if (MonitorLaser& laser = *m_core.GetMonitorLaser(); laser.GetPressed())
        laser.Aim(m_pointer, sizes);
    if (!m_core.GetVRSelector()->ShouldUseVirtualDisplay())
        m_core.GetEventManager()->Post(GUIPointerMove{m_pointer.x, m_pointer.y});
}

void DesktopInput::OnMouseButton(const OnMouseButtonEvent& event, const ZR::ScreenBufferSizes& sizes)
{
    m_core.GetEventManager()->Post(event);
    if (event.button != ZR::MOUSE_LEFT)
        return;

    const bool pressed = event.action == ZR::ACTION_PRESSED;
    const bool inHeadset = m_core.GetVRSelector()->ShouldUseVirtualDisplay();
    MonitorLaser& laser = *m_core.GetMonitorLaser();
    // A release clears the laser in either mode, so it cannot stay on if the headset is taken off
    // while the button is held.
    laser.SetPressed(pressed && inHeadset);
    // Aims at once, since the pointer may have moved while the laser was off and was not following
    // it.
    if (laser.GetPressed())
        laser.Aim(m_pointer, sizes);
    if (!inHeadset)
        m_core.GetEventManager()->Post(GUIPointerButton{pressed}, ZR::EVENT_GROUP_DESKTOP);
}
