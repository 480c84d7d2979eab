/*
 * Runs the application on an OpenXR runtime that belongs to the tests and checks both sides of the
 * conversation. A test sets fields of the shared TestRuntime, such as the controller profile, the
 * inputs or the next session states, and lets frames or polls pass. It then looks at what the
 * application made of them, and at the frames and vibrations that the runtime recorded. When a
 * test ends, the fixture also demands that no call broke the runtime's rules and that no handle is
 * left.
 */
#include "support/application/volumetest.h"
#include "support/platform/scopedenvironment.h"
#include "testruntime/testruntime.h"
#include "vrselector/selectorpanel.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <gmock/gmock.h>

using namespace ZR::VR;
using testing::ElementsAre;

namespace
{
class OpenXRTest : public VolumeTest
{
protected:
    // The runtime's state is one object for the whole process, so whatever an earlier test left
    // there is cleared.
    OpenXRTest() { m_xr = {}; }

    ~OpenXRTest() override
    {
        // The application must go first, as this is what makes it give back its handles; the count
        // below would otherwise include those still in use.
        m_driver.reset();
        EXPECT_THAT(m_xr.faults, testing::IsEmpty());
        EXPECT_EQ(m_xr.liveHandles, 0);
    }

    VRSelector& Selector() { return *GetCore().GetVRSelector(); }

    void Start()
    {
        // The state called OpenVR is served by OpenXR in these tests.
        ASSERT_TRUE(Selector().TrySetState(VRSelector::OpenVR));
        RunFrames(2);
    }

    Picture Eye(int eye) const
    {
        Picture picture{{TestRuntime::k_eyeWidth, TestRuntime::k_eyeHeight}};
        const auto* pixels = reinterpret_cast<const glm::u8vec4*>(m_xr.eyes[eye].data());
        // The runtime stores the bottom row first and Picture the top row, so the rows are copied
        // from last to first. An eye without pixels leaves the picture empty.
        for (int y = picture.size.y - 1; y >= 0 && pixels; --y)
            std::copy_n(pixels + y * picture.size.x, picture.size.x, std::back_inserter(picture.pixels));
        return picture;
    }

    // The OpenXR loader reads this variable to find its runtime, so it has to be set before a test
    // starts the device.
    ScopedEnvironment m_manifest{"XR_RUNTIME_JSON", TEST_RUNTIME_MANIFEST};
    // The same object that the runtime's entry points use: a change made here takes effect at
    // their next call.
    TestRuntime& m_xr = GetTestRuntime();
};

struct PressRecorder : IControllerListener
{
    void OnPress(IControllerPtr hand, IControllerPtr, IController::Button button) override
    {
        presses.emplace_back(hand->deviceIndex, button);
        last = hand;
    }
    void OnUnpress(IControllerPtr, IControllerPtr, IController::Button) override { ++releases; }
    void OnTouch(IControllerPtr, IControllerPtr, IController::Button) override {}
    void OnUntouch(IControllerPtr, IControllerPtr, IController::Button) override {}
    void OnControllersChanged(std::vector<IControllerPtr>& all, IControllerPtr left, IControllerPtr right) override
    {
        handCount = int(std::ranges::count(all, DeviceType::Controller, &IController::GetType));
        hands = {left, right};
    }

    void Poll(IDevice& device)
    {
        device.Update(0.5f);
        device.ProcessEvents(*this);
    }

    // The device index and the button of each press.
    std::vector<std::pair<int, int>> presses;
    IControllerPtr last;
    int releases = 0;
    std::array<IControllerPtr, 2> hands;
    // Starts at -1, so that a report of no hands differs from no report at all.
    int handCount = -1;
};

TEST_F(OpenXRTest, BothEyesArriveUprightAndEveryFrameIsEnded)
{
    Open({.voxels = TestVolume::Ball(glm::vec3(16), 3)});
    HideSurroundings();
    m_xr.profile = "";
    Start();
    EXPECT_EQ(Selector().GetVR()->GetTrackingSpace(), TrackingSpace::Standing);
    EXPECT_TRUE(Selector().GetVR()->IsHeadsetWorn());

    // The ball is then 1 m ahead and 0.3 m below the eyes.
    GetCore().GetVRWorldTransform()->SetRotation(0);
    GetCore().GetVRWorldTransform()->SetTranslation({0, -1, 0});
    RenderComplete();
    RunFrames(3);
    EXPECT_EQ(m_xr.framesEnded, m_xr.framesBegun);
    EXPECT_LT(m_xr.framesShown, m_xr.framesBegun) << "Updates without drawing end their frames empty";

    // The columns 99 and 61 lie equally far from column 80, since the eyes' views mirror each
    // other.
    for (const auto& [eye, x] : {std::pair{0, 99}, {1, 61}})
    {
        const Picture picture = Eye(eye);
        picture.Save("openxr_eye" + std::to_string(eye));
        constexpr int y = 73;
        for (const glm::ivec2 step : {glm::ivec2(1, 0), {-1, 0}, {0, 1}, {0, -1}})
        {
            // The ball's edge must fall between 5 and 12 pixels from the centre on all four sides.
            // For the first eye, (104, 73) is lit and (111, 73) is not.
            EXPECT_GT(picture.At(x + 5 * step.x, y + 5 * step.y).g, 16);
            EXPECT_LT(picture.At(x + 12 * step.x, y + 12 * step.y).g, 16);
        }
    }
}

TEST_F(OpenXRTest, EveryKindOfControllerIsReadAsAWand)
{
    constexpr int k_left = 1, k_right = 2;
    const struct
    {
        // An input given by the runtime's path, and the device index and wand button as which it
        // must arrive.
        std::string profile, input;
        int device, button;
    } cases[] = {{"htc/vive_controller", "right/input/trigger/value", k_right, IController::Trigger},
                 {"htc/vive_controller", "left/input/trackpad/click", k_left, IController::Touchpad},
                 {"valve/index_controller", "left/input/squeeze/force", k_left, IController::Grip},
                 {"oculus/touch_controller", "left/input/y/click", k_left, IController::Menu},
                 {"oculus/touch_controller", "right/input/b/click", k_right, IController::Menu},
                 {"khr/simple_controller", "right/input/select/click", k_right, IController::Trigger}};

    ASSERT_TRUE(Selector().TrySetState(VRSelector::OpenVR));
    IDevice& device = *Selector().GetVR();
    PressRecorder recorder;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.profile + " " + test.input);
        recorder = {};
        m_xr.profile = "/interaction_profiles/" + test.profile;
        m_xr.inputs["/user/hand/" + test.input] = {1, 0};
        recorder.Poll(device);
        // With its entry gone the input reads as zero, which is the release.
        m_xr.inputs.clear();
        recorder.Poll(device);
        ASSERT_THAT(recorder.presses, ElementsAre(std::pair(test.device, test.button)));
        EXPECT_EQ(recorder.releases, 1);
    }

    // The last case was a right hand, so this is the right controller.
    EXPECT_LT(glm::distance(recorder.last->position, {0.2f, 0.3f, 1}), 1e-5f);
    EXPECT_NEAR(recorder.last->GetPointerTransform()[2].y, -1, 1e-5f) << "It points along the runtime's aim";
    recorder.last->SetHapticPulse(2);
    recorder.Poll(device);
    // Two milliseconds, in the nanoseconds of OpenXR.
    EXPECT_THAT(m_xr.vibrations, ElementsAre(testing::Pair("/user/hand/right/output/haptic", 2'000'000)));
}

TEST_F(OpenXRTest, HandsComeWithTheirControllersAndKeepTheirObjectsWhenTheyGo)
{
    m_xr.profile = "";
    ASSERT_TRUE(Selector().TrySetState(VRSelector::OpenVR));
    IDevice& device = *Selector().GetVR();
    PressRecorder recorder;
    recorder.Poll(device);
    EXPECT_EQ(recorder.handCount, 0);
    EXPECT_FALSE(recorder.hands[0] || recorder.hands[1]);

    m_xr.profile = "/interaction_profiles/valve/index_controller";
    recorder.Poll(device);
    ASSERT_EQ(recorder.handCount, 2);
    // A copy, because the next report overwrites the recorder's own array.
    const std::array<IControllerPtr, 2> hands = recorder.hands;
    EXPECT_EQ(hands[0]->deviceIndex, 1);
    EXPECT_EQ(hands[1]->deviceIndex, 2);
    EXPECT_EQ(device.GetControllerModel(true), "Knuckles Right");

    m_xr.profile = "";
    recorder.Poll(device);
    EXPECT_EQ(recorder.handCount, 0);
    EXPECT_EQ(recorder.hands, hands) << "Tools may still hold them";
}

TEST_F(OpenXRTest, AStoppedSessionRestsUntilItIsReadyAgain)
{
    Start();
    // The runtime hands out one state for each event polled. It accepts the end of the session
    // while it is stopping, provided that no frame is open.
    m_xr.nextStates = {XR_SESSION_STATE_STOPPING, XR_SESSION_STATE_IDLE};
    const int frames = m_xr.framesShown;
    RunFrames(2);
    EXPECT_EQ(m_xr.framesShown, frames);
    EXPECT_FALSE(Selector().GetVR()->IsHeadsetWorn());

    m_xr.nextStates = {XR_SESSION_STATE_READY};
    RunFrames(2);
    // The same session is begun again, and both frames must be shown.
    EXPECT_EQ(m_xr.framesShown, frames + 2);
}

TEST_F(OpenXRTest, ALostSessionFallsBackToTheDesktop)
{
    // The last loss stays in force, as nothing clears isSessionLost, so it must remain at the end
    // of the list.
    const std::function<void()> losses[] = {[&] { m_xr.nextStates = {XR_SESSION_STATE_LOSS_PENDING}; },
                                            [&] { m_xr.nextStates = {XR_SESSION_STATE_EXITING}; },
                                            [&] { m_xr.isSessionLost = true; }};
    for (const auto& lose : losses)
    {
        Start();
        lose();
        RunFrames(2);
        EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Choosing);
        EXPECT_EQ(Selector().GetPanel().GetMessage(), "No HMD detected");
        // Everything must be released as soon as the session is lost, not just when the
        // application closes.
        EXPECT_EQ(m_xr.liveHandles, 0);
        EXPECT_GT(Screenshot().CountLit(), 10'000);
    }
}

TEST_F(OpenXRTest, ARuntimeWithoutAHeadsetSaysSo)
{
    m_xr.hasHeadset = false;
    char reason[256] = "";
    EXPECT_FALSE(Selector().TrySetState(VRSelector::OpenVR, reason));
    // The reason names the failed call and its result.
    EXPECT_STREQ(reason, "xrGetSystem failed with XR_ERROR_FORM_FACTOR_UNAVAILABLE");
}
} // namespace
