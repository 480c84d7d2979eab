#pragma once

class InputManager;
class MenuState;
class VoxelProject;

namespace VoiceCmd
{
class VoiceCommandManager;
}

namespace ZR
{
class EventManager;
}

/// What a menu state asks of the machine that stacks it. `MenuStateMachine` implements it, and hands it to each state
/// it makes before the state loads. Frame thread only.
class MenuStack
{
public:
    virtual ~MenuStack() = default;

    /// The state on top; null on an empty stack.
    virtual MenuState* GetCurrentState() const = 0;
    /// The project that the menus act on; null when none is open.
    virtual VoxelProject* GetCurrentProject() const = 0;
    virtual ZR::EventManager* GetEventManager() const = 0;
    virtual InputManager* GetInputManager() const = 0;
    /// Null without a recogniser.
    virtual VoiceCmd::VoiceCommandManager* GetVoiceCommandManager() const = 0;
};
