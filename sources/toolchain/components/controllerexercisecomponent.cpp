/*
 * Passes both button events straight to the current learning module state and returns its answer
 * unchanged, adding no check of its own.
 */
#include "toolchain/components/controllerexercisecomponent.h"

#include "core.h"
#include "presentations/learningmodulestate.h"

bool ControllerExerciseComponent::OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other,
                                                Button button)
{
    return GetCore().GetLearningModuleState()->OnPress(controller, other, button);
}

bool ControllerExerciseComponent::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other,
                                                  Button button)
{
    return GetCore().GetLearningModuleState()->OnUnpress(controller, other, button);
}
