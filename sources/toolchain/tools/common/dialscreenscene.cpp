/*
 * Connects the touchpad's touch events and the frame update to one cyclic dial. Touch and untouch
 * set whether the thumb drives the wheel, UpdateDial advances it, and the step kept from the
 * previous call tells which way it turned. InitDial has to come first, since it sets the step
 * count that the wrap depends on.
 */
#include "toolchain/tools/common/dialscreenscene.h"

#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/tools/common/controllerdial.h"

#include <utility>

bool DialScreenScene::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonTouch(controller, other, button);
    if (button == Controller::Touchpad && controller)
        m_dial.Touch(Hands::GetAxis(*controller));
    return false;
}

bool DialScreenScene::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    ScreenToolScene::OnButtonUntouch(controller, other, button);
    if (button == Controller::Touchpad)
        m_dial.touched = false;
    return false;
}

void DialScreenScene::OnPutAway()
{
    ScreenToolScene::OnPutAway();
    // Lets go of the dial here too, so that a tool put away under a resting thumb does not keep
    // its wheel held.
    m_dial.touched = false;
}

void DialScreenScene::InitDial(int stepCount)
{
    m_dial = TouchpadDial();
    m_dial.cyclic = true;
    TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    wheel.stepCount = stepCount;
    wheel.coasting = false;
    m_dial.stepCallback = [this] {
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
    // Starting level with the wheel makes the first UpdateDial report no turn unless a step really
    // changes.
    m_previousStep = wheel.currentStep;
}

DialTurn DialScreenScene::UpdateDial(float seconds)
{
    ::UpdateDial(m_dial, m_tool->GetController(), seconds);
    const TouchpadDial::Wheel& wheel = m_dial.GetActiveWheel();
    // With 8 steps, going from 0 to 7 is a wrap and gives Forward, while 7 to 0 gives Backward.
    const int before = std::exchange(m_previousStep, wheel.currentStep);
    return GetDialTurn(before, wheel.currentStep, wheel.stepCount);
}
