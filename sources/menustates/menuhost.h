#pragma once

#include "application/sceneservices.h"

#include <vector>

class BaseProject;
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
    /// The project open in the room; null when none is.
    virtual BaseProject* GetLoadedProject() const = 0;
    /// The project that the menus act on; null when none is open.
    virtual VoxelProject* GetCurrentProject() const = 0;
    /// Whether a second volume is shown beside the loaded project.
    virtual bool HasAttachedProject() const = 0;
    /// The loaded volume and then the attached one, as far as they exist.
    virtual std::vector<VoxelProject*> GetOpenVolumes() const = 0;
    /// Makes the loaded project current and binds the attached one to it.
    virtual void ResetProjectSelection() const = 0;
    /// Closes the loaded and the attached project.
    virtual void CloseProjects() = 0;
    /// Closes the projects, and loads in their place a new volume without a file, initialised.
    virtual VoxelProject& LoadEmptyVolume() = 0;

    /// After an edit of the scene, records the movie's key frame at the current time again, so that it holds the edit.
    virtual void UpdateWorldStateKeyFrame() = 0;
    /// Stops the key frames' intro and puts the viewer back before the data.
    virtual void ResetCameraTransformation() = 0;
    /// Whether the exhibit mode is on, and whether its show runs.
    virtual bool IsExhibitMode() const = 0;
    virtual bool IsScreenSaverOn() const = 0;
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
