#include "menustates/helpmenustate.h"
#include "menustates/mainmenu/mainmenustate.h"
#include "menustates/menustatemachine.h"

std::unique_ptr<MenuState> CreateMenuState(MenuId id, MenuStateMachine* machine)
{
    switch (id)
    {
    case MenuId::Main:
        return std::make_unique<MainMenuState>(machine);
    case MenuId::Help:
        return std::make_unique<HelpMenuState>(machine);
    default:
        return nullptr;
    }
}
