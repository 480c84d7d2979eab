#pragma once

#include "zrframework/zrvr/vivevr/viveruntime.h"

/// A hand controller of `ViveVR`. Once that device is gone it is inactive, and keeps its last values.
class ViveController : public ZR::VR::IController
{
public:
    ViveController(std::string deviceName, int index, std::weak_ptr<ZR::VR::Vive::IRuntime> runtime);

    ZR::VR::DeviceType GetType() const override { return ZR::VR::DeviceType::Controller; }
    /// Sends the next piece of each requested vibration.
    void Update(float seconds) override;
    const std::vector<glm::vec2>& GetAxes() override;
    const std::vector<int>& GetButtons() override;
    void SetHapticPulse(float milliseconds, int axis = 0) override;

    /// What an event of the runtime's button stands for.
    static Button ToButton(int buttonId);

protected:
    virtual std::vector<glm::vec2> ToAxes(const ZR::VR::Vive::ControllerState& state) const;
    /// Whether the button is down in a mask of the runtime's buttons.
    virtual bool IsDown(Button button, uint64_t mask) const;

private:
    std::weak_ptr<ZR::VR::Vive::IRuntime> m_runtime;
    std::vector<glm::vec2> m_axes;
    std::vector<int> m_buttons;
    std::array<int, ZR::VR::Vive::k_axisCount> m_hapticMicroseconds{};
};

/// A Windows Mixed Reality motion controller, whose stick stands in for the wand's pad.
class WindowsMRController final : public ViveController
{
public:
    using ViveController::ViveController;

    static bool IsModel(const std::string& modelNumber);
    static Button ToButton(int buttonId);

private:
    std::vector<glm::vec2> ToAxes(const ZR::VR::Vive::ControllerState& state) const override;
    bool IsDown(Button button, uint64_t mask) const override;
};
