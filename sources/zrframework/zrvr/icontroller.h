#pragma once

#include <glm/mat4x4.hpp>

#include <memory>
#include <string>
#include <vector>

namespace ZR::VR
{
enum class DeviceType
{
    Generic,
    Hmd,
    Controller,
    TrackingReference
};

/// What all tracked devices have: a pose in room space (metres, z up) and a name. Frame thread only.
class ControllerBase
{
public:
    explicit ControllerBase(std::string deviceName = {}, int index = 0);
    virtual ~ControllerBase() = default;

    virtual DeviceType GetType() const { return DeviceType::Generic; }
    /// Advances haptic output.
    virtual void Update(float /*seconds*/) {}

    /// Each call moves the pose 1 / "controllerSmoothing" of the way; the first one moves it all the way.
    virtual void SetPosition(const glm::vec3& target);
    virtual void SetTransform(const glm::mat4& target);

    /// The orientation alone.
    glm::mat4 transform{1};
    glm::vec3 position{0};
    std::string name;
    /// The runtime's index of the device.
    int deviceIndex = 0;
    /// Set by the listener in `OnControllersChanged`.
    bool isRightHand = false;
};

/// A tracked device with its input. As it stands it has none, which suits headsets and base stations.
class IController : public ControllerBase
{
public:
    /// Indexes `GetButtons`.
    enum Button : int
    {
        Menu,      ///< B or Y on Touch controllers.
        Secondary, ///< A or X on Touch controllers; the grip again on wands.
        Grip,
        Touchpad, ///< Or the click of the stick.
        Trigger,
        ButtonCount,
        Unmapped = ButtonCount ///< In events, any other button of the runtime.
    };

    /// The bits of a button's state.
    enum ButtonState : int
    {
        Touched = 1,
        Pressed = 2
    };

    using ControllerBase::ControllerBase;

    /// The lists belong to the controller and hold until its next call.
    virtual const std::vector<glm::vec2>& GetAxes();
    virtual const std::vector<int>& GetButtons();

    virtual void SetHapticPulse(float /*milliseconds*/, int /*axis*/ = 0) {}

    /// The orientation of the pointing ray. Its fourth column is all zeros.
    virtual glm::mat4 GetPointerTransform() const;
    /// Where the ray starts.
    virtual glm::vec3 GetPointerPosition() const;
};

using IControllerPtr = std::shared_ptr<IController>;

/// A hand that only carries a pose, unsmoothed: the mouse's, or another user's.
class FakeController : public IController
{
public:
    using IController::IController;

    DeviceType GetType() const override { return DeviceType::Controller; }
    void SetPosition(const glm::vec3& target) override { position = target; }
    void SetTransform(const glm::mat4& target) override { transform = target; }
};

/// Hears of a device's controllers. `other` is the other hand's, or null.
class IControllerListener
{
public:
    virtual ~IControllerListener() = default;

    virtual void OnPress(IControllerPtr controller, IControllerPtr other, IController::Button button) = 0;
    virtual void OnUnpress(IControllerPtr controller, IControllerPtr other, IController::Button button) = 0;
    virtual void OnTouch(IControllerPtr controller, IControllerPtr other, IController::Button button) = 0;
    virtual void OnUntouch(IControllerPtr controller, IControllerPtr other, IController::Button button) = 0;
    /// The listener marks the two hands with `isRightHand`; devices rely on that.
    virtual void OnControllersChanged(std::vector<IControllerPtr>& controllers, IControllerPtr left,
                                      IControllerPtr right) = 0;
};
} // namespace ZR::VR
