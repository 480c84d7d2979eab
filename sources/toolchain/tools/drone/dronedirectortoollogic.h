#pragma once

#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>

class DroneCamera;

namespace ZR
{
class Texture;
}

/// The drone director: the trigger carries the studio camera on the end of an invisible selfie stick and drops it where
/// it is let go, telling the session where it now floats. The radial menu switches the camera on and off, turns it to
/// the data or the user, and makes the stick longer or shorter while an item is hovered.
class DroneDirectorToolLogic : public ToolComponent
{
public:
    static constexpr float k_shortestStick = 0.1f, k_longestStick = 10, k_stickSpeed = 0.5f;
    /// The time between two ticks while the stick changes.
    static constexpr float k_tickSeconds = 0.125f;

    using ToolComponent::ToolComponent;
    ~DroneDirectorToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    float GetStickLength() const { return m_stickLength; }
    bool IsPlacing() const { return m_placing; }
    /// Where the drone is dropped from this controller: the stick's tip in the world, a little raised.
    glm::vec3 GetDropPoint(const ControllerPtr& controller) const;

private:
    enum Icon
    {
        CameraOn,
        CameraOff,
        FocusUser,
        FocusData,
        StickUp,
        StickDown,
        IconCount
    };

    enum class Stick
    {
        Steady,
        Extending,
        Shortening
    };

    DroneCamera* GetDrone() const;
    void ToggleCamera();
    void ToggleFocus();
    void ShowCameraItem(bool on);
    void ChangeStick(float seconds, const ControllerPtr& controller);
    void DrawStick(const ControllerPtr& controller);
    glm::vec3 GetStickTip(const ControllerPtr& controller) const;
    void MarkMenusDirty() const;

    float m_stickLength = 1.0f;
    float m_pulseSeconds = 0;
    bool m_placing = false;
    Stick m_stick = Stick::Steady;
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
};
