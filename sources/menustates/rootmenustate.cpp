#include "menustates/rootmenustate.h"

#include "menustates/menustatemachine.h"
#include "virtualdisplay/virtualdisplay.h"

void RootMenuState::OnMenuButton()
{
    if (m_machine->IsMenuButtonLocked())
        return;
    m_machine->GetDisplay()->ResetPosition();
    m_machine->OpenMenu(MenuId::Main);
}
