#pragma once

#include "toolchain/toolcomponent.h"

class DVIDGrabber;
class VoxelProject;

/// Places a slice of the current volume's DVID server in the plane of the hand, as a tablet is held: a trigger release
/// requests it and cuts the volume by a parallel plane a set distance behind; while the trigger is held the slice
/// follows the hand. Unpinned, the slice moves along its normal with the hand, a whole project unit at a time; holding
/// the pad for a second hides it, and each release of the pad pins or unpins it. Frame thread only.
class DVIDSliceToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    /// With a volume that has no DVID server.
    bool IsDisabled() const override;

    /// The hand's plane becomes the slice.
    void PlaceSlice(VoxelProject& project);

private:
    void HideAfterHold(DVIDGrabber& grabber, float seconds);
    void FollowHand(DVIDGrabber& grabber, VoxelProject& project);
    void DrawAddressHint() const;

    glm::vec3 m_previousTip{0}; ///< In the project.
    bool m_placing = false;
    bool m_touchpadHeld = false;
    float m_heldSeconds = 0;
};
