#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

class InteractiveObject;

/// Lets a hand pick up the objects of the `ObjectScene`: with its tip in one, the trigger holds it. Two hands on a
/// scalable object turn and resize it, which the right hand's mover works out. A step of the tutorial can keep it off.
class DefaultToolObjectMover : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    bool IsGrabbing() const { return m_isGrabbing; }

private:
    /// The other hand's mover, if it holds this one's target.
    DefaultToolObjectMover* GetPartner() const;
    /// Makes the present poses those from which the motion is reckoned.
    void Rebase(const InteractiveObject& object);
    bool Release();
    void SetHoveredObject(const std::shared_ptr<InteractiveObject>& object);
    void SetBodyHighlight(bool highlight) const;
    void ReportHandPose() const;
    /// Without `followOneHand` only two hands move it.
    void Move(InteractiveObject& object, bool followOneHand) const;
    glm::mat4 GetTwoHandedTransform(const DefaultToolObjectMover& left) const;

    std::weak_ptr<InteractiveObject> m_target; ///< Under the tip, or held.
    std::weak_ptr<InteractiveObject> m_lastReleased;
    bool m_isGrabbing = false;
    glm::mat4 m_objectAtGrab{1};
    glm::mat4 m_controllerAtGrab{1};
    glm::vec3 m_tipAtGrab{0};
};
