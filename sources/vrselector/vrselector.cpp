#include "vrselector/vrselector.h"

#include "configsettings/configmanager.h"
#include "desktop/desktopwindow.h"
#include "zrframework/zrvr/nullvr.h"

void VRSelector::Init(ZR::EventManager* events, MenuStateMachine* menus, std::shared_ptr<Toolchain> toolchain)
{
    m_events = events;
    m_menus = menus;
    m_toolchain = std::move(toolchain);
    CreateDesktopDevice();
}

void VRSelector::CreateDesktopDevice()
{
    m_device.reset();
    m_device = std::make_shared<NullVR>();
    m_device->Init(0, 0);
}

bool VRSelector::GetFullscreen() const
{
    return DesktopWindow::IsFullscreen(ConfigManager::GetBoolVariable("childWindow"));
}

void VRSelector::SetFullscreen(bool fullscreen)
{
    DesktopWindow::SetFullscreen(fullscreen, ConfigManager::GetBoolVariable("childWindow"));
}
