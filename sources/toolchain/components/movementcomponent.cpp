/*
 * Drags the world by the hand: a grab stores where the controller and the world were, and each
 * update sets the world's translation from that start and the controller's present position.
 */
#include "toolchain/components/movementcomponent.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "toolchain/tool.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/quaternion.hpp>

bool MovementComponent::IsAllowed() const
{
    return ConfigManager::GetBoolVariable("grabMove") && !Hands::IsMirrorMode(GetCore());
}

bool MovementComponent::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger || !IsAllowed())
        return false;
    // Two live grabs would each set the translation from their own anchor.
    if (auto* other = m_tool->GetOtherHandComponent<MovementComponent>())
        other->m_grab.reset();
    StartGrab();
    return true;
}

bool MovementComponent::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // Releasing the grip ends a grab too, though only the trigger starts one.
    if (!m_grab || (button != Controller::Trigger && button != Controller::Grip))
        return false;
    EndGrab();
    return true;
}

void MovementComponent::Update(float)
{
    Controller& controller = *m_tool->GetController();
    // This drops the grab without `EndGrab`, which could start one in the other hand.
    if (!IsAllowed())
        m_grab.reset();
    // Another component may have consumed the release.
    if (m_grab && !Hands::IsPressed(controller, Controller::Trigger))
        EndGrab();
    if (!m_grab || Hands::IsRadialMenuOpen(GetCore(), m_tool->IsRightHand()))
        return;

    // The grabbed point stays in the hand: with angle 0, lowering the controller from 1.0 to 0.8
    // raises the translation by 0.2.
    const glm::quat toWorld = glm::angleAxis(m_grab->worldAngle, glm::vec3(0, 0, 1));
    GetCore().GetVRWorldTransform()->SetTranslation(m_grab->worldTranslation +
                                                    toWorld * (m_grab->anchor - controller.position));
}

void MovementComponent::StartGrab()
{
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    m_grab = {m_tool->GetController()->position, world.GetTranslation(), world.GetRotation()};
}

/// Hands over to the other hand if that still holds its trigger.
void MovementComponent::EndGrab()
{
    m_grab.reset();
    auto* other = m_tool->GetOtherHandComponent<MovementComponent>();
    if (other && Hands::IsPressed(*other->m_tool->GetController(), Controller::Trigger))
        other->StartGrab();
}
