/*
 * Keeps one swipe mode alive and forwards buttons and updates to it. The update chooses the mode
 * from the headset type; until it has done so, button events return false and go unused.
 */
#include "toolchain/components/swipecontrolcomponent.h"

#include "core.h"
#include "vrselector/vrselector.h"

bool SwipeControlComponent::OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    return m_activeMode && m_activeMode->OnButtonPress(controller, other, button);
}

bool SwipeControlComponent::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    return m_activeMode && m_activeMode->OnButtonUnpress(controller, other, button);
}

bool SwipeControlComponent::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    return m_activeMode && m_activeMode->OnButtonTouch(controller, other, button);
}

bool SwipeControlComponent::OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button)
{
    return m_activeMode && m_activeMode->OnButtonUntouch(controller, other, button);
}

void SwipeControlComponent::Update(float seconds)
{
    // Leaves an existing mode as it is, without updating it.
    if (!GetCore().GetVRSelector()->ShouldUseVirtualDisplay())
        return;

    const ZR::VR::HeadsetType headset = Hands::GetHeadsetType(GetCore());
    const bool hasStick = headset == ZR::VR::HeadsetType::Oculus || headset == ZR::VR::HeadsetType::WindowsMRMotion;
    // `UsesThumbstick` is also false without a mode, so this creates the first one too. Changing
    // modes destroys the old one with any gesture under way.
    if (hasStick && !UsesThumbstick())
        m_activeMode = std::make_unique<ThumbstickSwipeMode>(m_tool);
    else if (!hasStick && (!m_activeMode || UsesThumbstick()))
        m_activeMode = std::make_unique<TouchpadSwipeMode>(m_tool);
    // Each path above leaves a mode in place, so no null check is needed.
    m_activeMode->Update(seconds);
}

void SwipeControlComponent::ResetActiveMode()
{
    if (m_activeMode)
        m_activeMode->Reset();
}
