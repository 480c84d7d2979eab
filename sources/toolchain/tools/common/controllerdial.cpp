/*
 * Passes one frame's thumb position and time to the dial, and routes its step pulses back to the
 * same controller.
 */
#include "toolchain/tools/common/controllerdial.h"

#include "toolchain/tools/common/dial/touchpaddial.h"

void UpdateDial(TouchpadDial& dial, const ControllerPtr& controller, float seconds)
{
    if (!controller)
        return dial.Update(std::nullopt, seconds);
    dial.Update(Hands::GetAxis(*controller), seconds, [&](float strength) { controller->SetHapticPulse(strength); });
}
