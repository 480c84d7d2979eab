/*
 * Grabs interactive objects with the trigger and moves, turns and scales them by hand. While
 * nothing is held, `Update` keeps the object that the scene gives as closest to the controller's
 * tip in `m_target`; a press grabs that target, and later updates derive its transform from the
 * poses that `Rebase` stored. Each hand has its own mover, and `GetPartner` finds the other when
 * both hold the same object. Whenever a hand joins or leaves, the stored poses must be renewed, or
 * the object would jump. Targets are weak references, so an object may vanish while held.
 */
#include "toolchain/components/defaulttoolobjectmover.h"

#include "core.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "stage/imagearc.h"
#include "stage/podium.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolscene.h"
#include "tutorial/tutorial.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <utility>

namespace
{
constexpr float k_minHandDistance = 1e-4f;
/// The tutorial's switch that keeps the mover off, and what it hears when something is taken or let go.
constexpr const char* k_tutorialSwitch = "NoObjectMover";
constexpr const char* k_tutorialEvent = "MenuMoveStep";

bool IsSwitchedOffByTutorial() { return Tutorial::GetInstance().GetStepVar(k_tutorialSwitch); }

void Call(const auto& callback, auto... arguments)
{
    if (callback)
        callback(arguments...);
}

/// The vectors are deliberately not normalised: the turn is that between them when they are long, half of it at unit
/// length, and fades out as the hands come together and their direction becomes mere jitter.
glm::mat4 GetDampedTurn(const glm::vec3& from, const glm::vec3& to)
{
    const glm::quat identity(1, 0, 0, 0);
    // Unit vectors at 90 degrees give w = 1 and an axis part of length 1, a turn of 90 degrees,
    // which averaging with the identity halves to 45. At length 10 the parts are 1 and 100, and
    // the result is about 89 degrees.
    const glm::quat full = glm::normalize(glm::quat(glm::dot(from, to) + 1, glm::cross(from, to)));
    return glm::mat4_cast(glm::normalize(full + identity));
}
} // namespace

bool DefaultToolObjectMover::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
    {
        // A grab of a picture on the arc may begin a drag, which the arc follows from here.
        ImageArc& arc = *GetCore().GetImageArc();
        // Comes before the checks below, so the arc hears of a trigger press even when nothing is
        // targeted or the tutorial blocks grabbing.
        arc.SetDraggingHand(m_tool->IsRightHand() ? ImageArc::FirstHand : ImageArc::OtherHand);
        arc.BeginDrag(Hands::GetWorldPose(GetCore(), *controller)[3]);
    }
    const std::shared_ptr object = m_target.lock();
    if (button != Controller::Trigger || !object || m_isGrabbing || IsSwitchedOffByTutorial())
        return false;

    Tutorial::GetInstance().OnEvent(k_tutorialEvent);
    if (object->m_vibrateOnHover)
        controller->SetHapticPulse(0.25f);
    m_isGrabbing = true;
    object->Grab();

    // After the callback, which may have moved the object.
    Rebase(*object);
    // The two-handed transform mixes one hand's stored poses with the other's, so both must date
    // from the same moment.
    if (DefaultToolObjectMover* partner = GetPartner())
        partner->Rebase(*object);
    return true;
}

bool DefaultToolObjectMover::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger || IsSwitchedOffByTutorial())
        return false;
    // Must precede `Release`, which overwrites `m_lastReleased`. Letting go over empty space
    // deselects the earlier object too.
    if (const std::shared_ptr previous = m_lastReleased.lock(); previous && previous != m_target.lock())
        Call(previous->m_onDeselect);
    if (m_isGrabbing && !m_target.expired())
        Tutorial::GetInstance().OnEvent(k_tutorialEvent);
    return Release();
}

bool DefaultToolObjectMover::Release()
{
    const std::shared_ptr object = m_target.lock();
    if (!std::exchange(m_isGrabbing, false) || !object)
        return false;

    m_lastReleased = object;
    if (DefaultToolObjectMover* partner = GetPartner())
    {
        // Its owner hears of the release when the last hand lets go, and so stores where it ends up.
        partner->Rebase(*object);
        return true;
    }
    object->Release();
    return true;
}

void DefaultToolObjectMover::OnPutAway()
{
    // In this order, because `Release` finds its object through the target that the next call
    // clears.
    Release();
    SetHoveredObject(nullptr);
}

void DefaultToolObjectMover::Update(float)
{
    ReportHandPose();
    const bool switchedOff = IsSwitchedOffByTutorial();
    if (const std::shared_ptr object = m_isGrabbing ? m_target.lock() : nullptr)
        return Move(*object, !switchedOff);

    // Reached while grabbing only if the held object no longer exists.
    m_isGrabbing = false;
    if (switchedOff)
        return;
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    SetHoveredObject(GetCore().GetObjectScene()->GetClosestObject(tip, 0));
}

/// The podium and the image arc follow both hands: the right as their first, the left as the other.
void DefaultToolObjectMover::ReportHandPose() const
{
    const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    glm::mat4 rotation = pose;
    rotation[3] = glm::vec4(0, 0, 0, 1);
    const glm::vec3 position(pose[3]);
    Podium& podium = *GetCore().GetPodium();
    ImageArc& arc = *GetCore().GetImageArc();
    if (m_tool->IsRightHand())
    {
        podium.SetHandPosition(position);
        podium.SetHandMatrix(rotation);
        arc.SetHandPosition(position);
    }
    else
    {
        podium.SetOtherHandPosition(position);
        podium.SetOtherHandMatrix(rotation);
        arc.SetOtherHandPosition(position);
    }
}

void DefaultToolObjectMover::SetHoveredObject(const std::shared_ptr<InteractiveObject>& object)
{
    const bool right = m_tool->IsRightHand();
    const auto hovered = right ? &InteractiveObject::m_isHoveredPrimary : &InteractiveObject::m_isHoveredSecondary;
    const std::shared_ptr previous = std::exchange(m_target, object).lock();

    if (previous && previous != object && (*previous).*hovered)
    {
        Call(previous->m_onHoverEnd, right);
        (*previous).*hovered = false;
    }
    if (object && object != previous && object->m_vibrateOnHover)
        m_tool->GetController()->SetHapticPulse(1);
    // The flag, not the change of target, decides here, so `m_onHoverBegin` is not repeated on
    // each frame over the same object.
    if (object && !((*object).*hovered))
    {
        Call(object->m_onHoverBegin, right);
        (*object).*hovered = true;
    }
    SetBodyHighlight(object != nullptr);
}

void DefaultToolObjectMover::SetBodyHighlight(bool highlight) const
{
    if (ToolScene* scene = m_tool->GetComponent<ToolScene>())
        scene->SetBodyHighlight(highlight);
}

DefaultToolObjectMover* DefaultToolObjectMover::GetPartner() const
{
    auto* other = m_tool->GetOtherHandComponent<DefaultToolObjectMover>();
    // This hand's own flag is not checked: `Release` has cleared its own by the time it asks.
    return other && other->m_isGrabbing && other->m_target.lock() == m_target.lock() ? other : nullptr;
}

void DefaultToolObjectMover::Rebase(const InteractiveObject& object)
{
    m_objectAtGrab = object.GetTransform();
    m_controllerAtGrab = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    m_tipAtGrab = GetControllerTipWorldPosition(m_tool->GetController());
}

void DefaultToolObjectMover::Move(InteractiveObject& object, bool followOneHand) const
{
    if (!object.IsEnabled() || !object.IsMovable())
        return;

    const DefaultToolObjectMover* partner = object.IsScalable() ? GetPartner() : nullptr;
    if (!partner)
    {
        // The tutorial's switch halts one-handed moves but not two-handed ones.
        if (!followOneHand)
            return;
        const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
        // Applies the hand's motion since the grab to the object: a hand shifted by 0.1 without
        // turning shifts it by 0.1.
        object.SetTransform(pose * glm::inverse(m_controllerAtGrab) * m_objectAtGrab);
    }
    else if (m_tool->IsRightHand())
    {
        // The left hand's mover leaves the object alone here, so the two do not both set it in a
        // frame.
        object.SetTransform(GetTwoHandedTransform(*partner));
    }
}

glm::mat4 DefaultToolObjectMover::GetTwoHandedTransform(const DefaultToolObjectMover& left) const
{
    const ControllerPtr &rightHand = m_tool->GetController(), &leftHand = left.m_tool->GetController();
    const glm::mat4 toObject = glm::inverse(m_objectAtGrab);
    const auto local = [&](const glm::vec3& point) { return glm::vec3(toObject * glm::vec4(point, 1)); };
    const glm::vec3 right0 = local(m_tipAtGrab), right1 = local(GetControllerTipWorldPosition(rightHand));
    const glm::vec3 left0 = local(left.m_tipAtGrab), left1 = local(GetControllerTipWorldPosition(leftHand));

    const float distance0 = glm::distance(m_controllerAtGrab[3], left.m_controllerAtGrab[3]);
    const float distance1 = glm::distance(rightHand->position, leftHand->position);
    // Hands going from 0.4 to 0.6 apart scale by 1.5. Nearly touching hands would make the ratio
    // explode or divide by zero, so it stays 1.
    const float scale = std::min(distance0, distance1) > k_minHandDistance ? distance1 / distance0 : 1;

    // Read from right to left: the old midpoint goes to the origin, scaling and turning happen
    // there, and the result moves to the new midpoint, all in the object's frame at the grab.
    const glm::mat4 turned =
        glm::translate(m_objectAtGrab, (right1 + left1) / 2.0f) * GetDampedTurn(right0 - left0, right1 - left1);
    return glm::translate(glm::scale(turned, glm::vec3(scale)), -(right0 + left0) / 2.0f);
}
