/*
 * Runs the OpenVR and Oculus devices against a scripted headset and checks what comes out of them:
 * controller events, eye pictures, the window and vibrations. Some tests call Listen and then
 * Poll, which updates the device and hands its events to a recorder instead of the application.
 * Others call EnterVR and let whole application frames run. In both cases a test first changes
 * m_headset, then lets time pass, and then looks at the result. The tests of EveryHeadset run once
 * for each of the two devices.
 */
#include "foundation/voxels/octree/octreedriver.h"
#include "support/application/headsettest.h"
#include "zrframework/zrgl/zrgl.h"

#include <gmock/gmock.h>

using namespace ZR::VR;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
/// Writes down events as "press left 4", and the hands as their names.
struct Recorder : IControllerListener
{
    void OnPress(IControllerPtr hand, IControllerPtr, IController::Button b) override { Add("press", *hand, b); }
    void OnUnpress(IControllerPtr hand, IControllerPtr, IController::Button b) override { Add("unpress", *hand, b); }
    void OnTouch(IControllerPtr hand, IControllerPtr, IController::Button b) override { Add("touch", *hand, b); }
    void OnUntouch(IControllerPtr hand, IControllerPtr, IController::Button b) override { Add("untouch", *hand, b); }

    // The recorder sets isRightHand itself because Add words the events by it. Either hand may be
    // null. The count is taken from the whole list by type, so it can drop while a slot still
    // holds an old controller.
    void OnControllersChanged(std::vector<IControllerPtr>& all, IControllerPtr left, IControllerPtr right) override
    {
        handCount = int(std::ranges::count(all, DeviceType::Controller, &IController::GetType));
        hands = {left, right};
        if (left)
            left->isRightHand = false;
        if (right)
            right->isRightHand = true;
    }

    void Add(const std::string& what, const IController& hand, int button)
    {
        events.push_back(what + (hand.isRightHand ? " right " : " left ") + std::to_string(button));
    }

    std::vector<std::string> events;
    std::array<IControllerPtr, 2> hands;
    int handCount = 0;
};

/// The middle of the pixels in which two pictures differ.
glm::vec2 CentreOfChange(const Picture& a, const Picture& b)
{
    // x and y add up the centres of the differing pixels and z counts them. Pixels 2 and 3 of the
    // top row give (2.5 + 3.5) / 2 = 3 and 0.5. If nothing differs, the result is 0 / 0, NaN, and
    // the comparisons made with it fail.
    glm::vec3 sum(0);
    for (int y = 0; y < a.size.y; ++y)
    {
        for (int x = 0; x < a.size.x; ++x)
            sum +=
                glm::length(glm::vec3(a.At(x, y) - b.At(x, y))) > 16 ? glm::vec3(x + 0.5f, y + 0.5f, 1) : glm::vec3(0);
    }
    return glm::vec2(sum) / sum.z;
}

// Needs a current GL context. It tries the names 1 to 4999; one name can count several times, as
// textures, framebuffers, renderbuffers and buffers are numbered separately. Other kinds of object
// are not counted.
int CountGLObjects()
{
    int count = 0;
    for (GLuint name = 1; name < 5000; ++name)
        count += glIsTexture(name) + glIsFramebuffer(name) + glIsRenderbuffer(name) + glIsBuffer(name);
    return count;
}

class DeviceTest : public HeadsetTest
{
protected:
    /// Starts a device whose events go to the recorder, and not to the application.
    void Listen(VRSelector::State device)
    {
        Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
        ASSERT_TRUE(Selector().TrySetState(device));
        // This first poll fills m_recorder.hands, which tests use right after Listen. Its events
        // are thrown away.
        Poll();
    }

    // The exchange empties the recorder, so a call returns the events of its own update and none
    // from before.
    std::vector<std::string> Poll(float seconds = k_frameSeconds)
    {
        Selector().GetVR()->Update(seconds);
        Selector().GetVR()->ProcessEvents(m_recorder);
        return std::exchange(m_recorder.events, {});
    }

    std::vector<std::string> SetPressed(Side hand, Button button, bool pressed, float seconds = k_frameSeconds)
    {
        m_headset.hands[hand].pressed[button] = pressed;
        return Poll(seconds);
    }

    Recorder m_recorder;
};

class EveryHeadset : public DeviceTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    std::string Name() const { return GetParam() == VRSelector::Oculus ? "oculus" : "vive"; }

    /// The window, two eyes wide, of a headset in use without the panel.
    Picture ShowMirror(bool splitEyes, const std::string& name)
    {
        EnterVR(GetParam());
        Selector().SetIsHidden(true);
        Selector().GetVR()->SetSplitEyeDisplay(splitEyes);
        // Set after EnterVR, since the size comes from the eye pictures. At two eyes' width a
        // split mirror can be compared pixel by pixel.
        SetWindowSize(m_headset.eyePictures[Left].size * glm::ivec2(2, 1));

        Picture window = Screenshot();
        window.Save(Name() + name);
        return window;
    }

    /// Where a pinhole at the eye sees a point that is given in the head's frame: x right, y up, z ahead.
    glm::vec2 Predict(Side eye, glm::vec3 point, glm::ivec2 size) const
    {
        const FieldOfView& fov = m_headset.fov[eye];
        // The left eye sits half the eye distance to the left of the head's centre, so the point
        // moves that much to the right for it.
        point.x += (eye == Left ? 0.5f : -0.5f) * m_headset.eyeDistance;
        // The field of view is given as tangents, measured outwards from the axis. With left 1.2,
        // right 1 and a point at x 0.03, z 1, the result is (0.03 + 1.2) / 2.2, about 0.56 of the
        // width. Rows count downwards, hence up minus y / z.
        return glm::vec2(size) * glm::vec2((point.x / point.z + fov.left) / (fov.left + fov.right),
                                           (fov.up - point.y / point.z) / (fov.up + fov.down));
    }
};

TEST_P(EveryHeadset, EachEyeSeesTheVolumeWhereItsOwnLopsidedFrustumPutsIt)
{
    Open({.voxels = TestVolume::Ball(glm::vec3(16), 3)});
    HideSurroundings();
    EnterVR(GetParam());
    // Tools in the hands would be in the picture.
    m_headset.hands[Left].position = m_headset.hands[Right].position = {0, -1, 0};
    // The head looks along y with z up. The ball, at a height of 1.2, is then 1 m ahead of it and
    // 0.1 m below.
    MoveHead({0, -1, 1.3f});
    RenderComplete();

    const auto expectBallAt = [&](glm::vec3 point, const std::string& name) {
        RunFrames(3);
        std::array<glm::vec2, 2> seen, predicted;
        for (const Side eye : k_sides)
        {
            const Picture& picture = m_headset.eyePictures[eye];
            picture.Save(Name() + name + std::to_string(eye));
            // The reference is a plain picture in the colour of the first pixel, so the ball must
            // not cover that corner and the background must be even.
            seen[eye] = CentreOfChange(picture, {picture.size, std::vector(picture.pixels.size(), picture.pixels[0])});
            predicted[eye] = Predict(eye, point, picture.size);
            // The tolerance is half a percent of the width, or 5 pixels in a picture 1000 wide.
            EXPECT_LT(glm::distance(seen[eye], predicted[eye]), picture.size.x / 200.0f)
                << name << eye << ": " << seen[eye].x << ", " << seen[eye].y;
        }
        // The offset between the eyes is held to one pixel. An error shared by both eyes cancels
        // out here, while swapped eyes would turn the sign.
        EXPECT_NEAR(seen[Left].x - seen[Right].x, predicted[Left].x - predicted[Right].x, 1);
    };
    expectBallAt({0, -0.1f, 1}, "_ahead");

    const float turn = glm::radians(20.0f);
    LookAt({std::sin(turn), -1 + std::cos(turn), 1.3f});
    // After a turn of 20 degrees to the right, the ball lies 0.34 m to the left and 0.94 m ahead,
    // still at a distance of 1 m in the level plane.
    expectBallAt({-std::sin(turn), -0.1f, std::cos(turn)}, "_turned_right");
}

TEST_P(EveryHeadset, TheWindowMirrorsTheEyesUpright)
{
    const Picture window = ShowMirror(true, "_mirror");
    for (const Side eye : k_sides)
    {
        const Picture& expected = m_headset.eyePictures[eye];
        Picture half{expected.size};
        for (int i = 0; i < int(expected.pixels.size()); ++i)
        {
            // The right eye's half starts one eye width further on. With a width of 100, pixel 205
            // is column 5 of row 2, read at x 105 for the right eye.
            half.pixels.emplace_back(window.At(eye * half.size.x + i % half.size.x, i / half.size.x));
            // Alpha is taken over from the eye, so that colours alone decide.
            half.pixels.back().a = expected.pixels[i].a;
        }
        // Without this, two black pictures would pass as equal.
        EXPECT_GT(expected.CountLit(), 1000);
        EXPECT_EQ(half.CountDifferent(expected), 0);
    }
}

TEST_P(EveryHeadset, WithoutSplitTheWindowShowsTheLeftEyeAlone)
{
    const Picture window = ShowMirror(false, "_mirror_left");
    const Picture& eye = m_headset.eyePictures[Left];
    // The Oculus runtime stretches the eye to the window; a wand's headset shows its middle half at the window's width.
    const auto source = [&](int x, int y) {
        // For an eye 100 rows high, the wand's window rows 0 to 99 read the eye's rows 25 to 74.
        // Both runtimes double the columns.
        return GetParam() == VRSelector::Oculus ? glm::ivec2(x / 2, y) : glm::ivec2(x / 2, (y + eye.size.y / 2) / 2);
    };
    int different = 0;
    for (int y = 0; y < window.size.y; ++y)
    {
        for (int x = 0; x < window.size.x; ++x)
        {
            const glm::ivec2 from = source(x, y);
            different +=
                !IsNear(glm::ivec4(glm::ivec3(window.At(x, y)), 0), glm::ivec4(glm::ivec3(eye.At(from.x, from.y)), 0));
        }
    }
    EXPECT_GT(eye.CountLit(), 1000);
    EXPECT_EQ(different, 0);
}

TEST_P(EveryHeadset, ButtonsAxesAndPosesComeThrough)
{
    Listen(GetParam());
    // A wand has no second button: its grip stands in, and its events say so.
    const Button secondary = GetParam() == VRSelector::Oculus ? Button::Secondary : Button::Grip;
    for (const Side side : k_sides)
    {
        // The first of a pair is the button pressed in the script, the second the code expected in
        // the event.
        for (const auto& [button, code] : {std::pair{Button::Menu, Button::Menu},
                                           {Button::Secondary, secondary},
                                           {Button::Grip, Button::Grip},
                                           {Button::Touchpad, Button::Touchpad},
                                           {Button::Trigger, Button::Trigger}})
        {
            const std::string name = (side == Left ? "left " : "right ") + std::to_string(code);
            EXPECT_THAT(SetPressed(side, button, true), ElementsAre("press " + name));
            // The state is looked up by the pressed button, not by the event's code: on a wand,
            // Secondary is marked as pressed although the event names the grip.
            EXPECT_EQ(m_recorder.hands[side]->GetButtons()[button], IController::Pressed) << name;
            EXPECT_THAT(SetPressed(side, button, false), ElementsAre("unpress " + name));
        }
    }

    ScriptedHeadset::Hand& hand = m_headset.hands[Right];
    hand.touched[Button::Touchpad] = true;
    hand.stick = {0.25f, -0.5f};
    // Trigger and grip stay exactly on the Touch thresholds, which do not yet count as a press, so
    // the touch is the one event expected.
    hand.trigger = 0.1f;
    hand.grip = 0.3f;
    hand.SetPointer({0.1f, 0.2f, 0.9f}, {1, 0, 0});
    EXPECT_THAT(Poll(), ElementsAre("touch right 3"));

    IController& right = *m_recorder.hands[Right];
    EXPECT_EQ(right.GetAxes()[0], hand.stick);
    EXPECT_EQ(right.GetAxes()[1].x, 0.1f);
    EXPECT_LT(glm::distance(right.GetPointerPosition(), {0.1f, 0.2f, 0.9f}), 1e-5f);
    // The third column of the pointer's matrix points backwards, so a pointer along +x has -1
    // there.
    EXPECT_NEAR(right.GetPointerTransform()[2].x, -1, 1e-5f);
}

TEST_P(EveryHeadset, HandsComeAndGo)
{
    m_headset.hands[Left].isConnected = false;
    Listen(GetParam());
    EXPECT_EQ(m_recorder.handCount, 1);
    EXPECT_FALSE(m_recorder.hands[Left]);
    const IControllerPtr right = m_recorder.hands[Right];
    ASSERT_TRUE(right);

    m_headset.hands[Left].isConnected = true;
    Poll();
    const IControllerPtr firstLeft = m_recorder.hands[Left];
    EXPECT_EQ(m_recorder.handCount, 2);

    // The hand vanishes with its trigger held; the poll after the one that notices it must not
    // bring a late event.
    SetPressed(Left, Button::Trigger, true);
    m_headset.hands[Left].isConnected = false;
    Poll();
    EXPECT_EQ(m_recorder.handCount, 1);
    // OpenVR leaves the old object in the slot though the count has dropped, whereas Oculus
    // empties the slot.
    EXPECT_EQ(m_recorder.hands[Left], GetParam() == VRSelector::OpenVR ? firstLeft : nullptr);
    EXPECT_THAT(Poll(), IsEmpty());

    m_headset.hands[Left].isConnected = true;
    m_headset.areRolesSwapped = true;
    Poll();
    // The hand that stayed keeps its object even though the roles were swapped; the one that
    // returns gets a new object.
    EXPECT_EQ(m_recorder.hands[Right], right);
    EXPECT_TRUE(m_recorder.hands[Left] && m_recorder.hands[Left] != firstLeft && m_recorder.hands[Left] != right);

    // Tools may hold controllers past the end of their device, which must then leave the runtime alone.
    Selector().TrySetState(VRSelector::Off);
    // The result does not matter: the call just has to survive the end of the device.
    firstLeft->GetButtons();
    right->SetHapticPulse(10);
    right->Update(k_frameSeconds);
    EXPECT_THAT(m_headset.hands[Right].pulses, IsEmpty());
}

TEST_P(EveryHeadset, ALongVibrationIsSpreadOverFrames)
{
    Listen(GetParam());
    m_recorder.hands[Right]->SetHapticPulse(10);
    m_recorder.hands[Left]->SetHapticPulse(10, 5);
    for (int frame = 0; frame < 5; ++frame)
        Poll(0.04f);
    // OpenVR pulses are in microseconds: 3999 + 3999 + 2002 make up the 10 ms. Both runtimes get
    // three pulses, and the last two of the five frames add none.
    EXPECT_EQ(m_headset.hands[Right].pulses,
              (GetParam() == VRSelector::OpenVR ? std::vector{3999, 3999, 2002} : std::vector{255, 255, 255}));
    EXPECT_THAT(m_headset.hands[Left].pulses, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, EveryHeadset, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_F(DeviceTest, SwitchingDevicesLeaksNoGLObject)
{
    const auto countAfterARound = [&] {
        EnterVR(VRSelector::OpenVR);
        EnterVR(VRSelector::Oculus);
        Selector().TrySetState(VRSelector::Off);
        RunFrames();
        return CountGLObjects();
    };
    // The first round sets the mark, so objects that are created once and then kept do not count
    // as a leak.
    const int first = countAfterARound();
    EXPECT_EQ(countAfterARound(), first);
}

TEST_F(DeviceTest, AnOculusWithoutSwapChainsIsNotUsed)
{
    m_headset.eyeSize = {0, 0};
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    EXPECT_FALSE(Selector().TrySetState(VRSelector::Oculus));
    // A start that fails must also shut the runtime down again, and the application must still be
    // able to draw frames.
    EXPECT_FALSE(m_headset.isRunning);
    RunFrames();
}

TEST_F(DeviceTest, OculusFramesArePacedToTheDisplay)
{
    EnterVR(VRSelector::Oculus);
    const double start = m_headset.seconds;
    RunFrames(3);
    // Measured on the headset's own clock: three frames at 90 Hz take at least a thirtieth of a
    // second.
    EXPECT_GE(m_headset.seconds - start, 3.0 / 90);
}

TEST_F(DeviceTest, TouchTriggersArePressedOnlyPastTheirThresholds)
{
    Listen(VRSelector::Oculus);
    ScriptedHeadset::Hand& hand = m_headset.hands[Right];
    // A value must exceed its threshold: 0.3 and 0.1 do nothing, 0.31 and 0.11 press. Pressed and
    // Touched are bits that can be set together, as in the last case.
    const struct
    {
        float grip, trigger;
        bool isTriggerTouched;
        int gripState, triggerState;
    } cases[] = {{0.3f, 0.1f, false, 0, 0},
                 {0.31f, 0.11f, false, IController::Pressed, IController::Pressed},
                 {0, 0, true, 0, IController::Touched},
                 {0, 0.5f, true, 0, IController::Pressed | IController::Touched}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.grip << " " << test.trigger);
        hand.grip = test.grip;
        hand.trigger = test.trigger;
        hand.touched[Button::Trigger] = test.isTriggerTouched;
        Poll();
        const std::vector<int>& buttons = m_recorder.hands[Right]->GetButtons();
        EXPECT_EQ(buttons[Button::Grip], test.gripState);
        EXPECT_EQ(buttons[Button::Trigger], test.triggerState);
        // The raw grip value comes through on its axis whether or not it counts as a press.
        EXPECT_EQ(m_recorder.hands[Right]->GetAxes()[2].x, test.grip);
    }
}

TEST_F(DeviceTest, AMotionControllersPadCountsOnlyUnderAFinger)
{
    m_headset.manufacturer = "WindowsMR";
    m_headset.controllerModel = "WindowsMR: 0x045E/0x066A/0/2";
    m_headset.hands[Left].isConnected = m_headset.hands[Right].isConnected = false;
    Listen(VRSelector::OpenVR);
    EXPECT_EQ(Selector().GetVR()->GetHeadsetType(), HeadsetType::WindowsMR) << "Without hands";
    m_headset.hands[Left].isConnected = true;
    Poll();
    EXPECT_EQ(Selector().GetVR()->GetHeadsetType(), HeadsetType::WindowsMRMotion) << "By the left hand's model";
    m_headset.hands[Right].isConnected = true;
    Poll();

    // With the stick at rest the press is reported as 5, and with the stick away from the centre
    // as 1.
    EXPECT_THAT(SetPressed(Right, Button::Secondary, true), ElementsAre("press right 5"));
    EXPECT_THAT(SetPressed(Right, Button::Secondary, false), ElementsAre("unpress right 5"));
    m_headset.hands[Right].stick = {0.5f, 0.5f};
    EXPECT_THAT(SetPressed(Right, Button::Secondary, true), ElementsAre("press right 1"));
    // The stick is back at rest before the release, yet the release must carry the code of its
    // press, 1 and not 5.
    m_headset.hands[Right].stick = {0, 0};
    EXPECT_THAT(SetPressed(Right, Button::Secondary, false), ElementsAre("unpress right 1"));
}

TEST_F(DeviceTest, ABouncingTouchGripIsReleasedOnce)
{
    m_headset.manufacturer = "Oculus";
    Listen(VRSelector::OpenVR);
    // The first release is reported. The second comes just two frames after it and is swallowed as
    // a bounce.
    SetPressed(Left, Button::Grip, true, 1);
    EXPECT_THAT(SetPressed(Left, Button::Grip, false), ElementsAre("unpress left 2"));
    SetPressed(Left, Button::Grip, true);
    EXPECT_THAT(SetPressed(Left, Button::Grip, false), IsEmpty());
}
} // namespace
