#pragma once

#include "application/sceneservices.h"

class InputManager;
class NarrationStatus;
class VoxelProject;

namespace VoiceCmd
{
class VoiceCommandManager;
}

namespace ZR
{
class EventManager;
}

/// What the menus ask of the application around them. `Core` lends one to the menu state machine for as long as it
/// lives, and the machine lends it on to its states. Frame thread only.
class MenuHost
{
public:
    /// The project that the menus act on; null when none is open.
    virtual VoxelProject* GetCurrentProject() const = 0;
    virtual ZR::EventManager* GetEventManager() const = 0;
    virtual InputManager* GetInputManager() const = 0;
    /// Null without a recogniser.
    virtual VoiceCmd::VoiceCommandManager* GetVoiceCommandManager() const = 0;
    /// What the menus draw with, and the session that they are shown to.
    virtual SceneServices GetSceneServices() const = 0;
    virtual SessionServices GetSessionServices() const = 0;
    virtual const NarrationStatus* GetNarrationStatus() const = 0;

protected:
    ~MenuHost() = default;
};
