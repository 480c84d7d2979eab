#pragma once

#include <cstdint>
#include <memory>

class MenuHost;
class MenuState;
enum class MenuId : uint8_t;

/// What a menu state asks of the machine that stacks it. `MenuStateMachine` implements it, and hands it to each state
/// it makes before the state loads. Frame thread only.
class MenuStack
{
public:
    virtual ~MenuStack() = default;

    /// The state on top; null on an empty stack.
    virtual MenuState* GetCurrentState() const = 0;
    /// What the application lends the menus.
    virtual MenuHost& GetHost() const = 0;

    /// The state that shows the menu, neither stacked nor loaded; null for an id that names no menu.
    virtual std::unique_ptr<MenuState> MakeMenuState(MenuId id) = 0;
    /// Pushes the state that shows the menu, if the id names one.
    virtual MenuState* OpenMenu(MenuId id) = 0;
    /// Whether the menu button is to be ignored now.
    virtual bool IsMenuButtonLocked() const = 0;
    /// Has the display come back in front of the viewer at the next draw; false if its place is locked.
    virtual bool ResetDisplayPosition() = 0;
};
