/*
 * Runs the touchpad as a wheel of steps and turns a change of step into a move of the pinned
 * slice. Touch events pass the thumb's position to the dial; Update advances the dial and compares
 * its step with the last one it handled.
 */
#include "toolchain/tools/dvidslice/dvidslicetoolscene.h"

#include "core.h"
#include "foundation/dvid/dvidgrabber.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<DVIDSliceToolScene>("DVIDSliceToolScene");
} // namespace

void DVIDSliceToolScene::Init(const pugi::xml_node& component)
{
    ToolScene::Init(component);
    m_dial = TouchpadDial();
    TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    wheel.stepCount = k_steps;
    wheel.coasting = false;
    wheel.velocity = 0;
    m_dial.cyclic = true;
    // Taken from the fresh wheel, so that the first Update sees no change and moves nothing.
    m_previousStep = wheel.currentStep;
}

bool DVIDSliceToolScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonTouch(controller, other, button);
    return FollowThumb(controller, button);
}

bool DVIDSliceToolScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ToolScene::OnButtonUntouch(controller, other, button);
    return FollowThumb(controller, button);
}

bool DVIDSliceToolScene::FollowThumb(const ControllerPtr& controller, Button button)
{
    if (button == Controller::Touchpad)
        m_dial.Touch(Hands::GetAxis(*controller));
    return true;
}

void DVIDSliceToolScene::Update(float seconds)
{
    UpdateDial(m_dial, m_tool->GetController(), seconds);
    const VoxelProject* project = GetCore().GetCurrentProject();
    DVIDGrabber* grabber = project ? project->GetDVIDGrabber() : nullptr;
    if (!grabber || !grabber->GetIsPinned())
        return;
    const int step = m_dial.GetActiveWheel().currentStep;
    // The remainder joins the ends of the wheel: from 5 to 0 is a step forward, as (5 + 1) % 6 is
    // 0, and from 0 to 5 a step back. A jump of two or more steps moves nothing but is still
    // remembered.
    if (step == (m_previousStep + 1) % k_steps)
        grabber->MoveAlongNormal(1);
    else if (step == (m_previousStep + k_steps - 1) % k_steps)
        grabber->MoveAlongNormal(-1);
    m_previousStep = step;
}
