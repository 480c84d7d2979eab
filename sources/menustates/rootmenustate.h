#pragma once

#include "menustates/menustate.h"

/// The bottom of the stack. It shows nothing, and answers the menu button with the main menu.
class RootMenuState : public MenuState
{
public:
    using MenuState::MenuState;

    void Load() override {}
    void OnMenuButton() override;
};
