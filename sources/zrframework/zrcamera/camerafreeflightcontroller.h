#pragma once

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <glm/glm.hpp>

#include <bitset>
#include <optional>

namespace ZR
{
class Camera;
class VRWorldTransform;

/// Flies the desktop viewer with keys, mouse and joystick. It moves the world transform and has the camera follow, so
/// that desktop and headset agree on where the user stands. Borrows both. Frame thread only.
class CameraFreeFlightController : public EventReceiver<BasicEvents::OnMouseButtonEvent>,
                                   public EventReceiver<BasicEvents::OnMouseMoveEvent>,
                                   public EventReceiver<BasicEvents::OnKeyEvent>,
                                   public EventReceiver<BasicEvents::OnJoystickMoveEvent>
{
public:
    explicit CameraFreeFlightController(VRWorldTransform* worldTransform) : m_worldTransform(worldTransform) {}

    /// Subscribes to all four kinds of input.
    void Subscribe(EventManager& events);

    void SetCamera(Camera* camera) { m_camera = camera; }
    void SetSpeed(float unitsPerSecond) { m_speed = unitsPerSecond; }

    /// While paused, keys and joystick do not move the viewer.
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }

    /// For when a menu or the headset has the input: ignores keys and mouse, and lets go of the keys held.
    void SetInputBlocked(bool blocked);

    void Update(float seconds, bool cancelMouseLook);

    /// In radians, to the right and down. A pitch that would carry the view over the pole is dropped.
    void Rotate(float yaw, float pitch);

    /// Gives the camera the pose of the tracked head.
    void SyncCameraToWorld();

    void EventReceiver_OnEvent(const BasicEvents::OnMouseButtonEvent& event) override;
    void EventReceiver_OnEvent(const BasicEvents::OnMouseMoveEvent& event) override;
    void EventReceiver_OnEvent(const BasicEvents::OnKeyEvent& event) override;
    void EventReceiver_OnEvent(const BasicEvents::OnJoystickMoveEvent& event) override;

private:
    enum Movement
    {
        Forward,
        Back,
        Left,
        Right,
        Up,
        Down,
        MovementCount
    };

    struct Joystick
    {
        float left = 0;
        float forward = 0;
        float yaw = 0;
        float pitch = 0;
    };

    static std::optional<Movement> GetMovement(int key);
    void Fly(float seconds);
    void TurnWorldWithCamera(const glm::vec3& previousDirection);

    VRWorldTransform* m_worldTransform;
    Camera* m_camera = nullptr;
    float m_speed = 1;
    std::bitset<MovementCount> m_held;
    Joystick m_joystick;
    glm::vec2 m_lastMousePosition{0};
    bool m_mouseLook = false;
    bool m_rightButtonHeld = false;
    bool m_paused = false;
    bool m_inputBlocked = false;
};
} // namespace ZR
