/*
 * Turns the thumb's movements into snap turns, flight and teleports, in one mode for thumbsticks
 * and one for touchpads. Both share the base class's helpers, which move the world transform or
 * pass the teleport on to its component. The thumbstick mode works mainly by reading the stick
 * each frame, while the touchpad mode takes swipes and teleports from button events and uses its
 * update for timing and flight. Taking off cancels an aimed teleport first, so one gesture doesn't
 * do both.
 */
#include "toolchain/components/swipemodes.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/teleportcomponent.h"
#include "toolchain/tool.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <utility>

namespace
{
constexpr float k_snapAngle = glm::radians(45.0f);
constexpr float k_takeOffDegrees = 20;
constexpr float k_fullSpeedSeconds = 2;

// The gaps between these thresholds keep a trembling stick from repeating an action: a push counts
// beyond 0.85, a flick ends below 0.6, and the stick is at rest within 0.2.
constexpr float k_stickCentre = 0.2f;
constexpr float k_stickReturned = 0.6f;
constexpr float k_stickPushed = 0.85f;

constexpr float k_minSwipeSeconds = 0.05f;
constexpr float k_maxSwipeSeconds = 0.35f;
constexpr float k_minSwipeLength = 0.4f;
constexpr float k_swipeStraightness = 0.866f; ///< The cosine of 30 degrees.

SwipeDirection GetDirectionBeyond(const glm::vec2& vector, float threshold)
{
    // Sideways wins when both axes pass the threshold, as (0.5, 0.5) does for 0.2. With a unit
    // vector and 0.866 only one axis can.
    if (std::abs(vector.x) > threshold)
        return vector.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    if (std::abs(vector.y) > threshold)
        return vector.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
    return SwipeDirection::None;
}

bool IsSideways(SwipeDirection direction)
{
    return direction == SwipeDirection::Left || direction == SwipeDirection::Right;
}
} // namespace

bool SwipeMode::IsPressed(Button button) const { return Hands::IsPressed(*m_tool->GetController(), button); }

bool SwipeMode::IsEnabled(const char* setting) const { return Hands::GetSetting(m_tool->IsRightHand(), setting); }

bool SwipeMode::IsPointingUp() const
{
    return Hands::GetPointerRay(GetCore(), *m_tool->GetController()).GetDegreesFromUp() < k_takeOffDegrees;
}

bool SwipeMode::CanTakeOff() const { return IsEnabled("FreeFly") && IsPointingUp(); }

void SwipeMode::Fly(float seconds)
{
    const Core& core = GetCore();
    if (Hands::IsMirrorMode(core))
        return;

    ZR::VRWorldTransform& world = *core.GetVRWorldTransform();
    // The ramp grows to 2 seconds, and speed grows with it up to the arm's reach per second. With
    // a reach of 0.6, that is 0.3 a second after one second and 0.6 after two.
    m_flyRamp = std::min(m_flyRamp + seconds, k_fullSpeedSeconds);
    const float reach = glm::distance(world.GetHeadPosition(), world.TransformPoint(m_tool->GetController()->position));
    const glm::vec3 forward = Hands::GetPointerRay(core, *m_tool->GetController()).direction;
    world.SetTranslation(world.GetTranslation() + forward * (seconds * reach * m_flyRamp / k_fullSpeedSeconds));

    // The ray is fetched again because the world has just moved, and the arrow must start at the
    // controller's new place.
    const Hands::Ray arrow = Hands::GetPointerRay(core, *m_tool->GetController());
    DrawMarchingDashes(*core.GetGeometryRenderer(), arrow.origin, arrow.At(0.5f), 0.005f, {0, 255, 0, 255},
                       seconds * 10, true);
}

void SwipeMode::StopFlying()
{
    m_flying = false;
    m_flyRamp = 0;
}

void SwipeMode::SnapRotate(bool right) const
{
    if (!IsEnabled("SwipeToRotate") || ConfigManager::GetBoolVariable("demoMode") || Hands::IsMirrorMode(GetCore()))
        return;

    ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // Turning the world alone would swing the user around its origin. The copy shows where the
    // head would end up, and the translation makes up the difference: a head that would shift by
    // 0.3 along x is moved back by 0.3.
    ZR::VRWorldTransform turned = world;
    const float angle = world.GetRotation() + (right ? -k_snapAngle : k_snapAngle);
    turned.SetRotation(angle);
    world.MoveTo(world.GetTranslation() + world.GetHeadPosition() - turned.GetHeadPosition());
    world.RotateTo(angle);
}

bool SwipeMode::IsTeleportArmed() const
{
    // A tool need not have a teleport component. It then never counts as armed, and the three
    // calls below do nothing.
    const auto* teleport = m_tool->GetComponent<TeleportComponent>();
    return teleport && teleport->IsArmed();
}

void SwipeMode::PressTeleport() const
{
    if (auto* teleport = m_tool->GetComponent<TeleportComponent>())
        teleport->Press();
}

void SwipeMode::ReleaseTeleport() const
{
    if (auto* teleport = m_tool->GetComponent<TeleportComponent>())
        teleport->Release();
}

void SwipeMode::CancelTeleport() const
{
    if (auto* teleport = m_tool->GetComponent<TeleportComponent>())
        teleport->Cancel();
}

bool ThumbstickSwipeMode::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button)
{
    // Without the grip, any button press serves to call off an aimed teleport or a flight, and is
    // consumed for that.
    if (IsPressed(Controller::Grip) || !(IsTeleportArmed() || m_flying))
        return false;
    CancelTeleport();
    StopFlying();
    return true;
}

void ThumbstickSwipeMode::Update(float seconds)
{
    const glm::vec2 stick = Hands::GetAxis(*m_tool->GetController());
    // A pending flick holds up everything else until the stick comes back.
    if (m_flick != SwipeDirection::None)
        return FinishFlick(stick);

    const bool isAiming = IsPressed(Controller::Grip) || IsTeleportArmed();
    // Pointing up matters only for taking off. Once begun, flight goes on in any direction until
    // the stick falls below 0.2.
    if (isAiming && stick.y > k_stickPushed && !m_waitForCentre && CanTakeOff())
    {
        CancelTeleport();
        m_flying = true;
    }
    else if (stick.y < k_stickCentre)
    {
        StopFlying();
    }

    if (m_flying)
        Fly(seconds);
    else
        FollowStick(stick);
}

void ThumbstickSwipeMode::FinishFlick(const glm::vec2& stick)
{
    // The turn comes when the stick returns, not when it is pushed. Clearing the flick in the same
    // step gives one turn for each push.
    if (glm::length(stick) < k_stickReturned)
        SnapRotate(std::exchange(m_flick, SwipeDirection::None) == SwipeDirection::Right);
}

void ThumbstickSwipeMode::FollowStick(const glm::vec2& stick)
{
    if (m_waitForCentre)
    {
        // Both axes must be within 0.2 before the stick acts again.
        m_waitForCentre = GetDirectionBeyond(stick, k_stickCentre) != SwipeDirection::None;
    }
    else if (IsPressed(Controller::Grip) && stick.y > k_stickPushed && !IsPointingUp())
    {
        // With teleports switched off, this branch still takes the push and does nothing.
        if (IsEnabled("Teleport"))
            PressTeleport();
    }
    else if (stick.y < k_stickCentre && IsTeleportArmed())
    {
        // Letting the stick go carries out the teleport, even if the grip was released before.
        ReleaseTeleport();
    }
    else if (IsSideways(GetDirection()))
    {
        m_flick = GetDirection();
        // At (0.9, 0.3) the height is still above 0.2, so the teleport is cancelled and not
        // released.
        CancelTeleport();
    }
}

void ThumbstickSwipeMode::Reset()
{
    CancelTeleport();
    // The radial menu calls this while it is open. Without the wait, a stick still pushed when the
    // menu closes would turn the user or aim a teleport.
    m_waitForCentre = true;
    m_flick = SwipeDirection::None;
}

SwipeDirection ThumbstickSwipeMode::GetDirection() const
{
    return GetDirectionBeyond(Hands::GetAxis(*m_tool->GetController()), k_stickPushed);
}

bool TouchpadSwipeMode::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad || !IsPressed(Controller::Grip) || !IsEnabled("Teleport"))
        return false;
    PressTeleport();
    return true;
}

bool TouchpadSwipeMode::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // Stands before the test, so the release of any button ends a flight.
    StopFlying();
    if (button != Controller::Touchpad || !IsTeleportArmed())
        return false;
    ReleaseTeleport();
    return true;
}

bool TouchpadSwipeMode::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Touchpad)
    {
        // Both ends start at the touch, so the swipe has no length until the thumb moves.
        m_touchStart = m_touchNow = Hands::GetAxis(*controller);
        m_swipeBlocked = false;
    }
    return false;
}

bool TouchpadSwipeMode::OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad)
        return false;

    // Shorter touches count as accidental contact and longer ones as resting or steering, so
    // neither turns the user.
    const bool isQuick = m_touchTime > k_minSwipeSeconds && m_touchTime < k_maxSwipeSeconds;
    if (isQuick && !m_swipeBlocked && IsSideways(GetDirection()) &&
        !Hands::IsRadialMenuOpen(GetCore(), m_tool->IsRightHand()))
        SnapRotate(GetDirection() == SwipeDirection::Right);
    m_touchTime = 0;
    m_touchStart = glm::vec2(0);
    return false;
}

void TouchpadSwipeMode::Update(float seconds)
{
    Controller& controller = *m_tool->GetController();
    if (IsPressed(Controller::Touchpad))
    {
        // The upper limit itself is not quick, so a touch that included a click can't end as a
        // swipe.
        m_touchTime = k_maxSwipeSeconds;
    }
    else
    {
        // The teleport needs the touchpad held. One still armed without it is dropped, not carried
        // out.
        if (IsTeleportArmed())
            CancelTeleport();
        StopFlying();
    }

    if (Hands::GetButtonState(controller, Controller::Touchpad) == Controller::Touched)
    {
        m_touchTime += seconds;
        m_touchNow = Hands::GetAxis(controller);
    }

    // Here flight grows out of an aimed teleport, by raising the right hand until it points up.
    if (m_tool->IsRightHand() && IsTeleportArmed() && CanTakeOff())
    {
        CancelTeleport();
        m_flying = true;
    }
    if (m_flying)
        Fly(seconds);
}

SwipeDirection TouchpadSwipeMode::GetDirection() const
{
    const glm::vec2 swipe = m_touchNow - m_touchStart;
    if (glm::length(swipe) <= k_minSwipeLength)
        return SwipeDirection::None;
    // From (0, 0) to (0.5, 0.1) the unit vector's x is 0.98, which is Right. To (0.4, 0.3) it is
    // (0.8, 0.6), too slanted for either axis, which is `None`.
    return GetDirectionBeyond(glm::normalize(swipe), k_swipeStraightness);
}
