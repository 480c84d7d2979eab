#pragma once

#include "support/application/volumetest.h"
#include "support/graphics/scriptedheadset.h"
#include "vrselector/vrselector.h"

/// A test of the application in VR, with a scripted user. Places are in world space, and every action ends with an
/// update, so the application has seen it on return.
///
///     Open();
///     EnterVR();
///     MoveTip(Right, {0, 0, 1.2f});
///     Tap(Right, Button::Trigger);
///     SeeWith(Left).Save("left_eye");
class HeadsetTest : public VolumeTest
{
protected:
    using Button = ZR::VR::IController::Button;
    using Side = ZR::VR::Side;
    using enum ZR::VR::Side;

    ~HeadsetTest() override;

    /// Puts on the headset, with wands for `OpenVR` and Touch controllers for `Oculus`. The head is at (0, -1.5, 1.5)
    /// facing +y, on a floor at z = 0. After a `Restart` it must be put on again.
    void EnterVR(VRSelector::State device = VRSelector::OpenVR);
    VRSelector& Selector() { return *GetCore().GetVRSelector(); }

    void MoveHead(glm::vec3 position);
    void LookAt(glm::vec3 target);

    /// Moves the start of the hand's pointing ray, where tools act, and keeps its direction.
    void MoveTip(Side hand, glm::vec3 position);
    /// The point a little before the controller with which its tools touch and take things.
    glm::vec3 GetProbe(Side hand);
    /// Moves the hand so that its probe is there, and lets the tools see it.
    void MoveProbe(Side hand, glm::vec3 position);
    /// Turns the hand about its tip.
    void PointAt(Side hand, glm::vec3 target);
    void Connect(Side hand, bool connected = true);

    /// Touches and presses, as a finger does; `Release` lets go and lifts.
    void Press(Side hand, Button button);
    void Release(Side hand, Button button);
    void Tap(Side hand, Button button);
    void Touch(Side hand, Button button, bool touched = true);
    /// The thumb on the pad or the stick, from -1 to 1. It counts as touching unless at (0, 0).
    void MoveStick(Side hand, glm::vec2 position);
    /// Presses where the tip is, moves it there in even steps, and releases.
    void Drag(Side hand, Button button, glm::vec3 to, int steps = 8);

    /// Runs a frame and returns what the eye was shown.
    Picture SeeWith(Side eye);

    glm::vec3 ToRoom(glm::vec3 world);
    glm::vec3 ToWorld(glm::vec3 room);

    /// For all else: set its fields, then `Step`.
    ScriptedHeadset m_headset;
};
