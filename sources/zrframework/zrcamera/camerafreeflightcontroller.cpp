/*
 * Turns mouse, key and joystick events into flight. Key and joystick handlers only record what is
 * held, and Update applies it once a frame, while a mouse move rotates at once. Movement goes into
 * the world transform and the camera takes its position from there; turning goes the other way,
 * from the camera's change of heading into the world's rotation. Only SyncCameraToWorld rebuilds
 * the camera's view matrix, so after the other methods that is left to the caller.
 */
#include "zrframework/zrcamera/camerafreeflightcontroller.h"

#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace ZR
{
namespace
{
constexpr float k_radiansPerMousePixel = 0.002f;
constexpr float k_joystickRadiansPerSecond = 1;
constexpr float k_joystickDeadZone = 0.1f;

// Beyond the dead zone the axis is not rescaled: 0.05 gives 0, and 0.5 stays 0.5.
float OutsideDeadZone(float axis) { return std::abs(axis) > k_joystickDeadZone ? axis : 0; }

glm::vec3 UnitOrZero(const glm::vec3& vector)
{
    return glm::dot(vector, vector) > 0 ? glm::normalize(vector) : glm::vec3(0);
}

glm::vec3 Turned(const glm::vec3& vector, float radians, const glm::vec3& axis)
{
    // Normalizing a zero axis would give NaN; with UnitOrZero such an axis leaves the vector
    // unturned.
    return glm::angleAxis(radians, UnitOrZero(axis)) * vector;
}

/// Nothing for a direction straight up or down.
std::optional<float> Heading(const glm::vec3& direction)
{
    if (direction.x == 0 && direction.y == 0)
        return std::nullopt;
    return std::atan2(direction.y, direction.x);
}
} // namespace

void CameraFreeFlightController::Subscribe(EventManager& events)
{
    events.Subscribe<BasicEvents::OnMouseButtonEvent>(this);
    events.Subscribe<BasicEvents::OnMouseMoveEvent>(this);
    events.Subscribe<BasicEvents::OnKeyEvent>(this);
    events.Subscribe<BasicEvents::OnJoystickMoveEvent>(this);
}

void CameraFreeFlightController::SetInputBlocked(bool blocked)
{
    m_inputBlocked = blocked;
    // Key releases are ignored while blocked, so a key still marked as held would keep the viewer
    // moving after the block ends.
    if (blocked)
        m_held.reset();
}

void CameraFreeFlightController::Update(float seconds, bool cancelMouseLook)
{
    if (cancelMouseLook)
        m_mouseLook = false;
    if (!m_camera)
        return;

    if (!m_paused)
        Fly(seconds);

    // A camera in look-at mode turns as it moves.
    const glm::vec3 direction = m_camera->GetDirection();
    // The direction above is read after Fly, whose Rotate has already turned the world, so only a
    // turn caused by this move is added below.
    m_camera->SetPosition(m_worldTransform->GetTrackedPosition());
    TurnWorldWithCamera(direction);
}

void CameraFreeFlightController::Fly(float seconds)
{
    const auto held = [this](Movement positive, Movement negative) {
        // Gives 1, 0 or -1; two opposite keys cancel out.
        return static_cast<float>(m_held.test(positive) - m_held.test(negative));
    };
    const glm::vec3 forward = m_camera->GetDirection();
    const glm::vec3 up = m_camera->GetUp();
    const glm::vec3 left = UnitOrZero(glm::cross(up, forward));
    const glm::vec3 course = forward * (held(Forward, Back) + m_joystick.forward) +
                             left * (held(Left, Right) + m_joystick.left) + up * held(Up, Down);
    m_worldTransform->SetTranslation(m_worldTransform->GetTranslation() + course * m_speed * seconds);

    const glm::vec2 turn = glm::vec2(m_joystick.yaw, m_joystick.pitch) * k_joystickRadiansPerSecond * seconds;
    if (turn != glm::vec2(0))
        Rotate(turn.x, turn.y);
}

void CameraFreeFlightController::Rotate(float yaw, float pitch)
{
    if (!m_camera)
        return;

    const glm::vec3 direction = m_camera->GetDirection();
    const glm::vec3 up = m_camera->GetUp();
    // A positive angle about the up axis turns left, hence the minus sign for a yaw to the right.
    // About the left axis a positive angle tips the view down, so pitch keeps its sign.
    const glm::vec3 yawed = Turned(direction, -yaw, up);
    const glm::vec3 left = glm::cross(up, yawed);
    const glm::vec3 pitched = Turned(yawed, pitch, left);
    // Past the pole this cross product flips against the left axis. Looking 80 degrees up and
    // pitching 20 more would reach 100, so only the yaw is applied.
    const bool staysUpright = glm::dot(glm::cross(up, pitched), left) > 0;

    m_camera->SetDirection(staysUpright ? pitched : yawed);
    TurnWorldWithCamera(direction);
}

void CameraFreeFlightController::TurnWorldWithCamera(const glm::vec3& previousDirection)
{
    const std::optional<float> before = Heading(previousDirection);
    const std::optional<float> after = Heading(m_camera->GetDirection());
    // The difference is not wrapped, which does no harm to a rotation: from 170 to -170 degrees it
    // adds -340, the same turn as 20. If either direction is vertical there is no heading, and the
    // world stays as it is.
    if (before && after)
        m_worldTransform->SetRotation(m_worldTransform->GetRotation() + (*after - *before));
}

void CameraFreeFlightController::SyncCameraToWorld()
{
    if (!m_camera)
        return;

    const glm::mat4 head = m_worldTransform->GetMatrix();
    // The position comes first because SetDirection places the look-at target relative to it. The
    // head's z column points backwards, so it is negated for the direction.
    m_camera->SetPosition(m_worldTransform->GetTrackedPosition());
    m_camera->SetUp(head[1]);
    m_camera->SetDirection(-head[2]);
    m_camera->UpdateView();
}

void CameraFreeFlightController::EventReceiver_OnEvent(const BasicEvents::OnMouseButtonEvent& event)
{
    const bool pressed = event.action == ACTION_PRESSED;
    if (pressed || event.action == ACTION_RELEASED)
    {
        // The right button is followed even while blocked: a missed release would lock mouse-look out.
        if (event.button == MOUSE_RIGHT)
            m_rightButtonHeld = pressed && !m_inputBlocked;
        else if (event.button == MOUSE_LEFT)
            m_mouseLook = pressed;
    }
    // Letting go of the right button does not resume mouse-look; the left one must be pressed
    // again.
    if (m_inputBlocked || m_rightButtonHeld)
        m_mouseLook = false;
}

void CameraFreeFlightController::EventReceiver_OnEvent(const BasicEvents::OnMouseMoveEvent& event)
{
    const glm::vec2 position(event.x, event.y);
    const glm::vec2 turn = (position - m_lastMousePosition) * k_radiansPerMousePixel;
    // The position is stored even when mouse-look is off, so that the first move after a press
    // does not jump by the whole distance travelled since.
    m_lastMousePosition = position;
    if (m_mouseLook && !m_inputBlocked)
        Rotate(turn.x, turn.y);
}

void CameraFreeFlightController::EventReceiver_OnEvent(const BasicEvents::OnKeyEvent& event)
{
    if (m_inputBlocked || (event.action != ACTION_PRESSED && event.action != ACTION_RELEASED))
        return;
    if (const std::optional<Movement> movement = GetMovement(event.key))
        m_held[*movement] = event.action == ACTION_PRESSED;
}

void CameraFreeFlightController::EventReceiver_OnEvent(const BasicEvents::OnJoystickMoveEvent& event)
{
    // These values persist until the next joystick event, and Fly applies them every unpaused
    // frame. The signs map the axes to the fields, where left and down are positive.
    m_joystick = {.left = -OutsideDeadZone(event.axes[0]),
                  .forward = OutsideDeadZone(event.axes[1]),
                  .yaw = OutsideDeadZone(event.axes[2]),
                  .pitch = -OutsideDeadZone(event.axes[3])};
}

std::optional<CameraFreeFlightController::Movement> CameraFreeFlightController::GetMovement(int key)
{
    static constexpr struct
    {
        KeyCode letter;
        KeyCode alternative;
        Movement movement;
    } k_bindings[] = {
        {KEY_W, KEY_UP, Forward},  {KEY_S, KEY_DOWN, Back}, {KEY_A, KEY_LEFT, Left},
        {KEY_D, KEY_RIGHT, Right}, {KEY_Q, KEY_FLY_UP, Up}, {KEY_E, KEY_FLY_DOWN, Down},
    };
    for (const auto& binding : k_bindings)
        if (key == binding.letter || key == binding.alternative)
            return binding.movement;
    return std::nullopt;
}
} // namespace ZR
