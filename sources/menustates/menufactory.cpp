/*
 * Maps a menu id to a newly made state, which belongs to the caller. Stacking and loading it are
 * left to whoever asked.
 */
#include "menustates/colorswitchmenustate.h"
#include "menustates/config/configmenustate.h"
#include "menustates/helpmenustate.h"
#include "menustates/mainmenu/mainmenustate.h"
#include "menustates/menustatemachine.h"
#include "menustates/transferfunction/transferfunctionmenustate.h"
#include "menustates/volumeactions/densevoxelactionmenustate.h"

std::unique_ptr<MenuState> CreateMenuState(MenuId id, MenuStateMachine* machine)
{
    switch (id)
    {
    case MenuId::Main:
        return std::make_unique<MainMenuState>(machine);
    case MenuId::Config:
        return std::make_unique<ConfigMenuState>(machine);
    case MenuId::VolumeActions:
        return std::make_unique<DenseVoxelActionMenuState>(machine);
    case MenuId::ColorSwitch:
        return std::make_unique<ColorSwitchMenuState>(machine);
    case MenuId::TransferFunction:
        return std::make_unique<TransferFunctionMenuState>(machine);
    case MenuId::Help:
        return std::make_unique<HelpMenuState>(machine);
    // `None` and `Viewer` end here, and so does a number outside the enumeration, which can occur
    // because `SetMirrorMenuState` casts the low byte of a shared value to an id.
    default:
        return nullptr;
    }
}
