#include "handheld/handheldtest.h"

#include "core.h"
#include "handheld/wristwatch.h"
#include "qzapplication.h"
#include "toolchain/toolchain.h"
#include "zrframework/zrcamera/vrworldtransform.h"

void HandHeldTest::PressAt(Side hand, glm::vec3 place)
{
    MoveProbe(hand, place);
    Tap(hand, Button::Trigger);
    MoveProbe(hand, place + glm::vec3(0, 0, -0.4f));
}

/// The watch turns with the hand, but by offsets of the controller's model and the wrist: those are measured once,
/// and the hand is then turned and moved so that the watch ends where it is wanted. The room must not be turned.
void HandHeldTest::ShowWatchAt(glm::vec3 place)
{
    Wristwatch& watch = *GetCore().GetWristwatch();
    ScriptedHeadset::Hand& hand = m_headset.hands[Right];
    const glm::mat3 wristFromHand = glm::transpose(hand.orientation) * glm::mat3(watch.GetTransform());

    // Its face looks along -x, and its digits stand upright along y.
    const glm::vec3 away = glm::normalize(place - GetCore().GetVRWorldTransform()->GetHeadPosition());
    const glm::vec3 side = glm::normalize(glm::cross(away, glm::vec3(0, 0, 1)));
    const glm::mat3 wanted(away, glm::cross(side, away), side);
    hand.orientation = wanted * glm::transpose(wristFromHand);
    // The device hears of the hand at its next update, and the watch follows at the one after.
    Step(2);
    hand.position += ToRoom(place) - ToRoom(glm::vec3(watch.GetTransform()[3]));
    Step(2);
}
