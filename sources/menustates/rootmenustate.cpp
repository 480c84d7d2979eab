/*
 * Opens the main menu at a reset display position, unless the button is locked.
 */
#include "menustates/rootmenustate.h"

#include "menustates/menustack.h"

void RootMenuState::OnMenuButton()
{
    MenuStack& stack = GetStack();
    if (stack.IsMenuButtonLocked())
        return;
    stack.ResetDisplayPosition();
    stack.OpenMenu(MenuId::Main);
}
