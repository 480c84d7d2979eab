#pragma once

#include "toolchain/toolcomponent.h"

enum class SwipeDirection
{
    None,
    Up,
    Down,
    Left,
    Right
};

/// How one kind of controller turns, flies and teleports its user. A part of the `SwipeControlComponent`.
class SwipeMode : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    virtual void Reset() = 0;
    virtual SwipeDirection GetDirection() const = 0;
    virtual bool UsesThumbstick() const = 0;

protected:
    /// Along the controller, the faster the farther the hand is from the head.
    void Fly(float seconds);
    void StopFlying();
    /// Flight is enabled, and the controller points at the ceiling.
    bool CanTakeOff() const;
    bool IsPointingUp() const;
    /// By 45 degrees, about the head.
    void SnapRotate(bool right) const;

    // These do nothing for a tool without a `TeleportComponent`.
    bool IsTeleportArmed() const;
    void PressTeleport() const;
    void ReleaseTeleport() const;
    void CancelTeleport() const;

    bool IsPressed(Button button) const;
    bool IsEnabled(const char* setting) const;

    bool m_flying = false;

private:
    float m_flyRamp = 0; ///< Seconds of flight, up to those that full speed takes.
};

/// A flick sideways turns. With the grip, the stick forward aims the teleport or, pointing up, flies.
class ThumbstickSwipeMode final : public SwipeMode
{
public:
    using SwipeMode::SwipeMode;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void Reset() override;
    SwipeDirection GetDirection() const override;
    bool UsesThumbstick() const override { return true; }

private:
    void FinishFlick(const glm::vec2& stick);
    void FollowStick(const glm::vec2& stick);

    bool m_waitForCentre = false;
    SwipeDirection m_flick = SwipeDirection::None; ///< Turns when the stick comes back.
};

/// A quick swipe sideways turns. With the grip, pressing the pad aims the teleport; raising that to the ceiling with
/// the right hand flies.
class TouchpadSwipeMode final : public SwipeMode
{
public:
    using SwipeMode::SwipeMode;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void Reset() override { m_swipeBlocked = true; }
    SwipeDirection GetDirection() const override;
    bool UsesThumbstick() const override { return false; }

private:
    glm::vec2 m_touchStart{0};
    glm::vec2 m_touchNow{0};
    float m_touchTime = 0;
    bool m_swipeBlocked = true; ///< Until the next touch.
};
