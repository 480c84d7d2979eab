#pragma once

#include "zrframework/zrscreenbuffersizes.h"

#include <glm/glm.hpp>

#include <memory>
#include <utility>

class Core;
class CaptureReciever;
class DroneCaptureReceiver;
class ImageItem;

namespace ZR
{
class SceneNode;
class Texture;
} // namespace ZR

/// A studio camera that floats in the room and looks at a focus, usually the presenter's head. While it is on, the
/// main camera films from it every frame through its own capture receiver, and it draws the presenter's head; peers see
/// it where the drone director tool publishes it. Beside it floats a mirror, a picture of what it films. `Core` owns
/// one; a host may build more. Frame thread only.
class DroneCamera
{
public:
    enum FocusMode : int
    {
        FocusOnHead,
        FocusOnProject
    };

    /// Its position is where the last drone was left.
    explicit DroneCamera(Core* core);
    /// Remembers the position for the next start.
    ~DroneCamera();

    DroneCamera(const DroneCamera&) = delete;
    DroneCamera& operator=(const DroneCamera&) = delete;

    void Update();

    bool GetIsDroneEnabled() const { return m_isEnabled; }
    /// Refused while a movie is filmed. A receiver that another capture has installed is left to finish; the capture
    /// manager hands over to the drone's afterwards.
    void SetDroneEnabled(bool on);
    /// The next update switches the drone on.
    void SetShouldEnableDrone() { m_isEnableRequested = true; }

    glm::vec3 GetDronePosition() const { return m_position; }
    void SetDronePosition(const glm::vec3& position);
    int GetFocusMode() const { return m_focusMode; }
    void SetFocusMode(int mode);
    glm::vec3 GetFocusPoint() const { return m_focus; }
    void SetFocusPoint(glm::vec3 focus) { m_focus = focus; }

    /// Columns right, up, forward and the position. Looking straight up or down keeps the last right axis.
    glm::mat4 GetTransform() const;

    /// The desktop's buffer sizes, at which the drone films.
    void SetCaptureSize(ZR::ScreenBufferSizes sizes);
    std::shared_ptr<CaptureReciever> GetCaptureReceiver() const;

    /// Whether the application draws the presenter's avatar mesh, with this mouth opening, instead of the drone's head.
    bool GetShouldDrawAvatarMesh() const { return m_shouldDrawAvatarMesh; }
    float GetAvatarMouthOpen() const { return m_avatarMouthOpen; }

    std::pair<bool, bool> GetAreMenusDirty() const { return m_menusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_menusDirty = dirty; }

    /// The camera model, which the application draws with the scene.
    ZR::SceneNode* GetNode() const { return m_model.get(); }

private:
    struct Frame
    {
        glm::vec3 right, up, forward;
        /// The frame as the columns right, up, forward.
        glm::mat3 Axes() const;
    };

    /// The frame at the drone's position.
    Frame MakeFrame() const;
    Frame FrameAt(const glm::vec3& position) const;
    void FollowFocus();
    void HoldWhileRecording();
    void ApplySizeChange();
    void FilmFromDrone(const Frame& frame);
    float PresenterMouth() const;
    void DrawPresenterHead();
    /// The image render's first mirror picture, if there is one.
    ImageItem* FindMirror() const;
    void ShowLastFrame(ImageItem& mirror);
    void PlaceMirror(ImageItem& mirror, const Frame& frame) const;

    Core* m_core;
    glm::vec3 m_position;
    glm::vec3 m_focus{0.f, 0.f, 2.f};
    /// Where the drone stood and looked when a narration's recording began; it stays there meanwhile.
    glm::vec3 m_heldFocus{0.f, 0.f, 2.f};
    glm::vec3 m_heldPosition{0.f};
    int m_focusMode = FocusOnHead;
    bool m_isEnabled = false;
    float m_avatarMouthOpen = 0.f;
    bool m_hasCaptureSizeChanged = false;
    bool m_isTooClose = false;
    bool m_isEnableRequested = false;
    bool m_shouldDrawAvatarMesh = false;
    std::pair<bool, bool> m_menusDirty{true, true};
    ZR::ScreenBufferSizes m_captureSize;
    std::shared_ptr<DroneCaptureReceiver> m_receiver;
    std::unique_ptr<ZR::SceneNode> m_model;
    std::shared_ptr<ZR::Texture> m_mirrorTexture;
    /// The frame of the last update, for a view straight up or down, or at the focus, which has none of its own.
    Frame m_lastFrame{{1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}};
};
