/*
 * Turns the runtime's raw input into the axes and button flags of `IController`, and plays haptic
 * pulses by counting down a remaining time. `SetInputState` rebuilds all axes and buttons from one
 * sample, while `SetHapticPulse` only sets the time that `Update` then spends.
 */
#include "zrframework/zrvr/oculusvr/oculuscontroller.h"

using namespace ZR::VR;
using Oculus::InputState;

namespace
{
constexpr int k_deviceIndex = 1;
constexpr float k_gripThreshold = 0.3f;
constexpr float k_triggerThreshold = 0.1f;
constexpr float k_fullAmplitude = 255;
/// The motor needs about ten times as long as a wand's to be felt.
constexpr float k_secondsPerPulseMillisecond = 0.01f;
} // namespace

OculusController::OculusController(Side hand, std::weak_ptr<Oculus::Runtime> runtime)
    : IController(hand == Left ? "left_controller" : "right_controller", k_deviceIndex),
      m_hand(hand),
      m_runtime(std::move(runtime))
{
    // Sizes the axes and buttons at once, so that readers find full lists before the first sample
    // arrives.
    SetInputState({});
}

void OculusController::Update(float seconds)
{
    // Taken before the subtraction, so a pulse shorter than a frame still vibrates until the next
    // update, which sends amplitude 0.
    const bool vibrates = m_vibrationSeconds > 0;
    if (const std::shared_ptr runtime = m_runtime.lock())
        runtime->SetVibration(m_hand, 0, vibrates ? k_fullAmplitude : 0);
    if (vibrates)
        m_vibrationSeconds -= seconds;
}

void OculusController::SetHapticPulse(float milliseconds, int axis)
{
    // A new pulse replaces what is left of the old one: 100 milliseconds become 1 second.
    if (axis == 0)
        m_vibrationSeconds = milliseconds * k_secondsPerPulseMillisecond;
}

void OculusController::SetInputState(const InputState& input)
{
    // `Mask` selects the hand's bits: B is 0x2 on the right and 0x200 on the left.
    const auto pressed = [&](InputState::Bits bit) { return input.buttons & input.Mask(m_hand, bit) ? Pressed : 0; };
    const auto touched = [&](InputState::Bits bit) { return input.touches & input.Mask(m_hand, bit) ? Touched : 0; };
    const float trigger = input.indexTrigger[m_hand];
    const float grip = input.handTrigger[m_hand];

    m_axes = {input.thumbstick[m_hand], {trigger, 0}, {grip, 0}};
    m_buttons.resize(ButtonCount);
    m_buttons[Menu] = pressed(InputState::B) | touched(InputState::B);
    m_buttons[Secondary] = pressed(InputState::A);
    m_buttons[Grip] = grip > k_gripThreshold ? Pressed : 0;
    m_buttons[Touchpad] = pressed(InputState::Thumb) | touched(InputState::Thumb);
    m_buttons[Trigger] = (trigger > k_triggerThreshold ? Pressed : 0) | touched(InputState::IndexTrigger);
}
