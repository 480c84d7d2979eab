#pragma once

#include "zrframework/zrvr/oculusvr/oculusruntime.h"

/// A Touch controller of `OculusVR`.
class OculusController final : public ZR::VR::IController
{
public:
    OculusController(ZR::VR::Side hand, std::weak_ptr<ZR::VR::Oculus::Runtime> runtime);

    ZR::VR::DeviceType GetType() const override { return ZR::VR::DeviceType::Controller; }
    /// Keeps the vibration going, or stops it.
    void Update(float seconds) override;
    /// The stick, the trigger and the grip.
    const std::vector<glm::vec2>& GetAxes() override { return m_axes; }
    const std::vector<int>& GetButtons() override { return m_buttons; }
    /// Only axis 0 vibrates.
    void SetHapticPulse(float milliseconds, int axis = 0) override;

    void SetPose(const glm::mat4& tracked) { SetTrackedPose(*this, tracked); }
    void SetInputState(const ZR::VR::Oculus::InputState& input);

private:
    ZR::VR::Side m_hand;
    std::weak_ptr<ZR::VR::Oculus::Runtime> m_runtime;
    std::vector<glm::vec2> m_axes;
    std::vector<int> m_buttons;
    float m_vibrationSeconds = 0;
};
