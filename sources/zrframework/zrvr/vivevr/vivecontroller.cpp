/*
 * Presents a runtime's controller state as the axes and buttons of IController, and spreads long
 * vibrations over many updates. The layouts translate between runtime buttons and IController
 * buttons in both directions. The runtime is held weakly and locked for each use; once it is gone,
 * the getters return the last state and Update sends nothing.
 */
#include "zrframework/zrvr/vivevr/vivecontroller.h"

#include "zrframework/zrlog.h"

#include <algorithm>

using namespace ZR::VR;
using namespace ZR::VR::Vive;

namespace
{
/// The runtime's button behind each `IController::Button`.
using Layout = std::array<ButtonId, IController::ButtonCount>;
constexpr Layout k_wandLayout = {MenuButton, GripButton, GripButton, PadButton, TriggerButton};
constexpr Layout k_motionLayout = {AButton, PadButton, GripButton, StickButton, TriggerButton};

constexpr float k_longestVibrationMilliseconds = 1e6f;

IController::Button FindButton(const Layout& layout, int buttonId)
{
    // Grip is answered directly because the wand's layout holds GripButton twice and the search
    // would stop at the first. An ID that is not in the layout gives ButtonCount.
    return buttonId == GripButton ? IController::Grip
                                  : IController::Button(std::ranges::find(layout, buttonId) - layout.begin());
}
} // namespace

ViveController::ViveController(std::string deviceName, int index, std::weak_ptr<IRuntime> runtime)
    : IController(std::move(deviceName), index),
      m_runtime(std::move(runtime)),
      m_axes(k_axisCount, glm::vec2(0)),
      m_buttons(ButtonCount, 0)
{
}

void ViveController::Update(float)
{
    const std::shared_ptr runtime = m_runtime.lock();
    for (int axis = 0; runtime && axis < k_axisCount; ++axis)
    {
        // One call sends at most one pulse per axis and keeps the rest for later calls. Were the
        // limit 3000, a request of 7000 would go out as 3000, 3000 and 1000.
        const int pulse = std::min(m_hapticMicroseconds[axis], k_longestPulseMicroseconds);
        if (pulse > 0)
            runtime->TriggerHapticPulse(deviceIndex, axis, pulse);
        m_hapticMicroseconds[axis] -= pulse;
    }
}

const std::vector<glm::vec2>& ViveController::GetAxes()
{
    if (const std::shared_ptr runtime = m_runtime.lock())
    {
        // Copied in place, so that references which a caller took from an earlier call stay valid.
        const std::vector<glm::vec2> axes = ToAxes(runtime->GetControllerState(deviceIndex));
        // m_axes starts with k_axisCount elements, so a list no longer than that fits without
        // reallocation.
        m_axes.assign(axes.begin(), axes.end());
    }
    return m_axes;
}

const std::vector<int>& ViveController::GetButtons()
{
    if (const std::shared_ptr runtime = m_runtime.lock())
    {
        const ControllerState state = runtime->GetControllerState(deviceIndex);
        for (int i = 0; i < ButtonCount; ++i)
        {
            // Each entry combines two flags, so a button can be pressed and touched at once. On a
            // wand, the two buttons that share GripButton change together.
            m_buttons[i] =
                (IsDown(Button(i), state.pressed) ? Pressed : 0) | (IsDown(Button(i), state.touched) ? Touched : 0);
        }
    }
    return m_buttons;
}

void ViveController::SetHapticPulse(float milliseconds, int axis)
{
    if (axis < 0 || axis >= k_axisCount)
    {
        QZERROR("The controller has no axis %d to pulse", axis);
        return;
    }
    // Replaces what was left of an earlier request, and zero or less stops it. The cap keeps the
    // product within an int: 1e6 milliseconds become 1e9 microseconds.
    m_hapticMicroseconds[axis] =
        milliseconds > 0 ? int(std::min(milliseconds, k_longestVibrationMilliseconds) * 1000) : 0;
}

IController::Button ViveController::ToButton(int buttonId) { return FindButton(k_wandLayout, buttonId); }

std::vector<glm::vec2> ViveController::ToAxes(const ControllerState& state) const
{
    return {state.axes.begin(), state.axes.end()};
}

bool ViveController::IsDown(Button button, uint64_t mask) const { return mask & Bit(k_wandLayout[button]); }

bool WindowsMRController::IsModel(const std::string& modelNumber)
{
    return modelNumber == "WindowsMR: 0x045E/0x066A/0/1" || modelNumber == "WindowsMR: 0x045E/0x066A/0/2";
}

IController::Button WindowsMRController::ToButton(int buttonId) { return FindButton(k_motionLayout, buttonId); }

std::vector<glm::vec2> WindowsMRController::ToAxes(const ControllerState& state) const
{
    // Callers see the runtime's axis 2 as axis 0, and its axis 0 is not passed on.
    return {state.axes[2], state.axes[1], state.axes[3]};
}

bool WindowsMRController::IsDown(Button button, uint64_t mask) const
{
    // While the A bit is set, Secondary counts as up even if its own bit is set too.
    const bool isMasked = button == Secondary && (mask & Bit(AButton));
    return !isMasked && (mask & Bit(k_motionLayout[button]));
}
