#pragma once

#include "support/application/headsettest.h"

/// A scripted user in VR who presses the room's buttons with the point where tools touch things.
class HandHeldTest : public HeadsetTest
{
protected:
    /// Eyes large enough to read the captions by.
    HandHeldTest()
    {
        m_headset.eyeSize = {720, 720};
        EnterVR();
    }

    /// Turns the wrist that wears the watch so that the watch sits at the place with its face to the eyes.
    void ShowWatchAt(glm::vec3 place);
    /// Touches the place with that hand and pulls the trigger there, then takes the hand away.
    void PressAt(Side hand, glm::vec3 place);
};
