#include "application/desktopinput.h"

#include "application/monitorlaser.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrevents/keycodes.h"

using namespace ZR::BasicEvents;

void DesktopInput::OnKey(const OnKeyEvent& event)
{
    if (event.action == ZR::ACTION_RELEASED)
        OnKeyReleased(event.key);
    m_core.GetEventManager()->Post(event);
}

void DesktopInput::OnKeyReleased(int key)
{
    VRSelector& selector = *m_core.GetVRSelector();
    switch (key)
    {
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

void DesktopInput::ToggleDemoMode()
{
    const bool demoMode = !ConfigManager::GetBoolVariable("demoMode");
    ConfigManager::SetBoolVariable("demoMode", demoMode);
}

void DesktopInput::OnMouseMove(const OnMouseMoveEvent& event, const ZR::ScreenBufferSizes& sizes)
{
    m_core.GetEventManager()->Post(event);
    if (sizes.m_windowHeight <= 0)
        return;

    const glm::vec2 window(sizes.m_windowWidth, sizes.m_windowHeight);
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
    laser.SetPressed(pressed && inHeadset);
    if (laser.GetPressed())
        laser.Aim(m_pointer, sizes);
    if (!inHeadset)
        m_core.GetEventManager()->Post(GUIPointerButton{pressed}, ZR::EVENT_GROUP_DESKTOP);
}
