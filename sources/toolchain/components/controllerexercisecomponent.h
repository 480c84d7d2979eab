#pragma once

#include "toolchain/toolcomponent.h"

/// Hands the tool's button presses and releases to the learning module that runs, whose controller exercise may be
/// waiting for them. It takes a press only when the exercise does.
class ControllerExerciseComponent : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
};
