#include "menustates/rootmenustate.h"

#include "configsettings/configmanager.h"
#include "menustates/menustatemachine.h"
#include "virtualdisplay/virtualdisplay.h"

void RootMenuState::OnMenuButton()
{
    if (ConfigManager::GetBoolVariable("demoMode"))
        return;
    m_machine->GetDisplay()->ResetPosition();
    m_machine->OpenMenu(MenuId::Main);
}
