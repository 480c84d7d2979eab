#pragma once

#include "toolchain/hands.h"

struct TouchpadDial;

/// One frame of a dial that the hand's thumb turns: the pad's first axis turns it, and each change of step pulses the
/// controller. A hand without a controller only lets the dial settle.
void UpdateDial(TouchpadDial& dial, const ControllerPtr& controller, float seconds);
