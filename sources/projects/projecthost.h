#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <string>

class BaseProject;
class GeometryRenderer;
class ITransformation;
class InputManager;
class Tablet;
class VolumeLibrary;
class VoxelProject;
struct ProjectServices;

enum class MenuId : uint8_t;

namespace ProjectIO
{
class DBAccessor;
}

namespace VoiceCmd
{
class VoiceCommandManager;
}

/// What a project asks of the application that holds it: the services that it lends its features, and what only the
/// application around it can do. The application implements it and lends it for longer than any project lives. Frame
/// thread only. Without a window the services are null, and the calls that need a manager of the window do nothing.
class ProjectHost
{
public:
    virtual ~ProjectHost() = default;

    /// What `project` lends each of its features, for as long as it lives.
    virtual ProjectServices ServicesFor(BaseProject& project) = 0;
    /// Where a project registers the words it listens for.
    virtual VoiceCmd::VoiceCommandManager* GetVoiceCommands() const = 0;
    /// Where a project binds its keys.
    virtual InputManager* GetInput() const = 0;
    /// This frame's lines and billboards, in the room's coordinates.
    virtual GeometryRenderer* GetRoomGeometry() const = 0;
    /// The project open in the room, beside which another may be attached; null if none is.
    virtual BaseProject* GetLoadedProject() const = 0;
    /// The second volume, shown beside the loaded project; null if none is.
    virtual BaseProject* GetAttachedProject() const = 0;
    /// The one of the two that tools and menus act on; null if none is open.
    virtual BaseProject* GetCurrentProject() const = 0;
    /// The library that lists the projects; it outlives them.
    virtual VolumeLibrary* GetVolumeLibrary() const = 0;
    /// Hands the next frame drawn, at `size`, to `taken` as a thumbnail; false, and nothing is taken, while another
    /// capture runs.
    virtual bool CaptureThumbnail(glm::ivec2 size, std::function<void(Raster)> taken) = 0;

    /// Steps the key frames' playback and recording; the loaded project calls it once a frame.
    virtual void UpdateKeyFrames(float seconds) = 0;
    /// Forgets the key frames that the user made, when the loaded project closes.
    virtual void ResetUserKeyFrames() = 0;
    /// Whether the key frames' pictures are being captured, which the project's markers stay out of.
    virtual bool IsCapturingKeyFrames() const = 0;
    /// After an edit of the scene, records the movie's key frame at the current time again, so that it holds the edit.
    virtual void UpdateWorldStateKeyFrame() = 0;
    /// Reads the movie that the loaded project's database holds; throws if it cannot be read.
    virtual void LoadKeyFrames(const ProjectIO::DBAccessor& database) = 0;
    /// Keeps the volume's stride and foveation, which a capture at its best quality overrides, to restore at its end.
    virtual void SaveStrideAndFoveation(VoxelProject& volume) = 0;
    /// Whether the key frames' timeline stands past the movie's end.
    virtual bool IsPastKeyFrameMovieEnd() const = 0;
    /// Puts the timeline at `milliseconds`, unless a movie or the intro plays or is filmed.
    virtual void FollowFrameTime(int milliseconds) = 0;
    /// Lets the narrations be read from, and recorded into, the loaded project's database.
    virtual void LoadNarrations(const ProjectIO::DBAccessor& database) = 0;

    /// Places `transformation` in front of the user's chair in the room.
    virtual void MoveToFrontOfChair(ITransformation& transformation) = 0;
    /// Hides the room if it is shown, and shows it otherwise.
    virtual void ToggleRoom() = 0;

    /// Whether a headset is in use, in which the menus stand around the user rather than over the window.
    virtual bool IsInHeadset() const = 0;
    /// Whether a shared card is being restored, which places the volumes that it opens.
    virtual bool IsRestoringSharedCard() const = 0;
    /// Whether the screen saver shows the volumes, which then follow no head.
    virtual bool IsScreenSaverOn() const = 0;
    /// The menu on top, which may show a volume's results itself; `MenuId::None` if none is open.
    virtual MenuId GetOpenMenu() const = 0;
    /// Where the current volume's measurements are shown; null without a window.
    virtual Tablet* GetTablet() const = 0;
    /// Tells the menus that a volume opened, or changed its size or channels.
    virtual void OnProjectChanged() = 0;
    /// Tells the user, over the view, of something that went wrong.
    virtual void ShowWarning(const std::string& text) = 0;
};
