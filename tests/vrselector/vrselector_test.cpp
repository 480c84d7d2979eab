/*
 * Drives the VR selector through state requests, GUI actions, mouse clicks and simulated time,
 * then checks its state, its device and the message on its panel. Tests that need a headset either
 * hand over a pair of runtimes made by m_headset or call EnterVR. The flags of m_headset then
 * steer the headset (isPluggedIn, isWorn) or show whether it is in use (isRunning). A test starts
 * with the selector Off, where the device buttons do nothing, so vr_enable or a request for
 * Choosing has to come before them.
 */
#include "configsettings/configmanager.h"
#include "handheld/wristwatch.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "online/http/service.h"
#include "support/application/headsettest.h"
#include "support/data/fakebackend.h"
#include "support/platform/scopedenvironment.h"
#include "taskmanager/taskmanager.h"
#include "tutorial/tutorial.h"
#include "vrselector/selectorpanel.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
class SelectorTest : public HeadsetTest
{
protected:
    const std::string& Message() { return Selector().GetPanel().GetMessage(); }

    // Widget centres count from the middle of the window with y upwards, in units of half its
    // height, while Click takes pixels with y downwards. In a window of 800 by 600, a centre of
    // (0.5, 0.25) becomes (400 + 150, 300 - 75) = (550, 225). The step before the lookup gives
    // earlier changes a frame to take effect.
    void ClickOn(const std::string& widget)
    {
        Step();
        const glm::vec2 centre = Selector().GetPanel().FindWidget(widget)->GetCentre();
        const glm::vec2 window(m_windowSize);
        Click(window / 2.0f + glm::vec2(centre.x, -centre.y) * window.y / 2.0f);
    }

    // The OpenXR loader reads this variable to find its runtime. A path that does not exist keeps
    // a runtime installed on the machine from being picked up, which would make the results depend
    // on that machine.
    ScopedEnvironment m_noRuntime{"XR_RUNTIME_JSON", "/nowhere/runtime.json"};
};

TEST_F(SelectorTest, WithoutARuntimeTheDesktopGoesOn)
{
    const int lit = Screenshot().CountLit();
    for (const auto& [state, message] :
         {std::pair{VRSelector::Oculus, "No oculus detected"}, {VRSelector::OpenVR, "No HMD detected"}})
    {
        EXPECT_FALSE(Selector().TrySetState(state));
        // A request that fails does not leave the selector in the requested state but in Choosing,
        // with the one-eyed desktop device still there to draw.
        EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Choosing);
        EXPECT_EQ(Message(), message);
        EXPECT_EQ(Selector().GetVR()->GetEyeCount(), 1);
        // The message changes some pixels, so a tenth of the lit ones may go; a window that went
        // dark would fail.
        EXPECT_GT(Screenshot().CountLit(), lit * 9 / 10);
    }
    Screenshot().Save("selector_no_headset");
    EXPECT_FALSE(Selector().TrySetState(VRSelector::State(5)));
}

TEST_F(SelectorTest, EachRequestEndsInItsStateOnTheDeviceThatItNeeds)
{
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    const auto act = [&](const std::string& action) {
        Selector().EventReceiver_OnEvent(ZR::BasicEvents::GUIAction{.action = action});
    };
    const std::function<void()> vrOff = [&] { Selector().TrySetState(VRSelector::Off); };
    const std::function<void()> choose = [&] { Selector().TrySetState(VRSelector::Choosing); };
    const std::function<void()> openVR = [&] { Selector().TrySetState(VRSelector::OpenVR); };
    const std::function<void()> unknown = [&] { EXPECT_FALSE(Selector().TrySetState(VRSelector::State(5))); };
    // Each row starts in the state that the row before it left, and the first relies on the
    // selector being Off. A row that is added, removed or moved therefore changes what the rows
    // after it must expect.
    const struct
    {
        const char* what;
        std::function<void()> request;
        VRSelector::State state;
        bool isNewDevice;
        int eyes;
    } steps[] = {{"choosing from off keeps the desktop", choose, VRSelector::Choosing, false, 1},
                 {"off from choosing", vrOff, VRSelector::Off, true, 1},
                 {"off again still makes a new desktop", vrOff, VRSelector::Off, true, 1},
                 {"an unknown state", unknown, VRSelector::Off, false, 1},
                 {"the Oculus button while off", [&] { act("vr_oculus"); }, VRSelector::Off, false, 1},
                 {"the VR button while off", [&] { act("vr_enable"); }, VRSelector::Choosing, false, 1},
                 {"the OpenVR button while choosing", [&] { act("vr_vive"); }, VRSelector::OpenVR, true, 2},
                 {"the OpenVR button in OpenVR", [&] { act("vr_vive"); }, VRSelector::OpenVR, false, 2},
                 {"an unknown action", [&] { act("vr_nothing"); }, VRSelector::OpenVR, false, 2},
                 {"the Oculus button in OpenVR", [&] { act("vr_oculus"); }, VRSelector::Oculus, true, 2},
                 {"OpenVR from Oculus", openVR, VRSelector::OpenVR, true, 2},
                 {"choosing from a headset", choose, VRSelector::Choosing, true, 1},
                 {"the VR button while choosing", [&] { act("vr_enable"); }, VRSelector::Off, true, 1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        // A weak pointer does not keep the old device alive, so it expires only if the selector
        // has let go of it. Comparing addresses would be unreliable, since a new device may be
        // given the memory of the old one.
        const std::weak_ptr<ZR::VR::IDevice> before = Selector().GetVR();
        step.request();
        EXPECT_EQ(Selector().GetCurrentState(), step.state);
        EXPECT_EQ(before.expired(), step.isNewDevice);
        EXPECT_EQ(Selector().GetVR()->GetEyeCount(), step.eyes);
        EXPECT_EQ(m_headset.isRunning, Selector().ShouldUseVirtualDisplay());
    }
}

TEST_F(SelectorTest, TheWatchIsPlacedForTheHeadsetThatTheButtonsChose)
{
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    Wristwatch& watch = *GetCore().GetWristwatch();
    // With the identity as input, the fourth column holds just the offset that the watch itself
    // adds for its headset type.
    const auto watchPosition = [&] {
        watch.SetTransform(glm::mat4(1));
        return glm::vec3(watch.GetTransform()[3]);
    };
    watch.SetHeadsetType(ZR::VR::HeadsetType::Vive);
    const glm::vec3 onWand = watchPosition();
    watch.SetHeadsetType(ZR::VR::HeadsetType::Oculus);
    const glm::vec3 onTouch = watchPosition();
    // If both types gave the same place, the comparisons below would pass whichever type the
    // buttons had set.
    ASSERT_NE(onWand, onTouch);

    Selector().TrySetState(VRSelector::Choosing);
    Selector().EventReceiver_OnEvent(ZR::BasicEvents::GUIAction{.action = "vr_vive"});
    EXPECT_EQ(watchPosition(), onWand);
    Selector().EventReceiver_OnEvent(ZR::BasicEvents::GUIAction{.action = "vr_oculus"});
    EXPECT_EQ(watchPosition(), onTouch);
}

TEST_F(SelectorTest, TheMouseLeadsIntoVRAndOutAgain)
{
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    ClickOn("vr_vive");
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Off) << "Its button is hidden";

    ClickOn("vr_enable");
    EXPECT_EQ(Message(), "Select VR device:");
    ClickOn("vr_vive");
    ASSERT_EQ(Selector().GetCurrentState(), VRSelector::OpenVR);
    EXPECT_EQ(Message(), "");

    ClickOn("split_eye");
    EXPECT_TRUE(Selector().GetVR()->GetSplitEyeDisplay());
    EXPECT_TRUE(ConfigManager::GetBoolVariable("splitEyeDisplay"));
    ClickOn("muteButton2D");
    EXPECT_TRUE(GetCore().GetMultiplayerClient()->GetIsMuted());
    ClickOn("catalogue");
    // In a headset this button only points to the camera tool; on the desktop, as a later test
    // shows, it saves an image.
    EXPECT_EQ(Message(), "Use VR camera tool");
    Screenshot().Save("selector_in_vr");

    // The same click is made twice: on a hidden panel it must leave the headset running, and on
    // the visible one it must end VR.
    Selector().SetIsHidden(true);
    ClickOn("vr_enable");
    EXPECT_TRUE(m_headset.isRunning);
    Selector().SetIsHidden(false);
    ClickOn("vr_enable");
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Off);
    EXPECT_FALSE(m_headset.isRunning);
}

TEST_F(SelectorTest, TheTourButtonStartsTheTourOfTheControlsInAHeadsetOnly)
{
    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    // The tour outlives this test, so one left running would disturb others. A shared_ptr calls
    // its deleter even when it holds null, so the cleanup below happens on every way out,
    // including the early return of a failed ASSERT.
    Tutorial& tour = Tutorial::GetInstance();
    // Ends the tour that the test starts, and keeps its steps for the tests after it.
    const std::shared_ptr<void> endTour(nullptr, [&](void*) {
        tour.Parse("");
        tour.Update(0);
        tour.Load();
    });
    ClickOn("vr_tutorial");
    EXPECT_EQ(Message(), "No tutorial available");
    EXPECT_FALSE(tour.IsActive());

    // An eye of 600 by 600 has 360,000 pixels, so the 20,000 demanded at the end are about 6 %.
    // Change both together.
    m_headset.eyeSize = glm::ivec2(600);
    EnterVR();
    const Picture before = SeeWith(Left);
    // Leaves the root of the menu on purpose; otherwise the later check that the tour button
    // returns there would prove nothing.
    Tap(Right, Button::Menu);
    ASSERT_FALSE(GetCore().GetMenuStateMachine()->IsAtRoot());

    ClickOn("vr_tutorial");
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(GetCore().GetMenuStateMachine()->IsAtRoot());
    ASSERT_TRUE(tour.IsActive());
    const Picture welcome = SeeWith(Left);
    welcome.Save("selector_tour");
    EXPECT_GT(welcome.CountDifferent(before), 20000) << "the first step's text floats before the eyes";
}

TEST_F(SelectorTest, TheTitleFadesAndTheCameraButtonSavesAPicture)
{
    Open({.name = "Hippocampus"});
    // The count of zero after the fade needs a corner where nothing but the title is lit.
    HideSurroundings();
    const auto countTitlePixels = [&](const Picture& picture) {
        int count = 0;
        for (int y = picture.size.y - 40; y < picture.size.y; ++y)
        {
            for (int x = 0; x < 200; ++x)
                count += picture.At(x, y).r > 60;
        }
        return count;
    };
    Screenshot().Save("selector_title");
    EXPECT_GT(countTitlePixels(Screenshot()), 200);
    Step(2, 1);
    EXPECT_EQ(countTitlePixels(Screenshot()), 0);

    App().CloseOpenedProject();
    HideSurroundings();
    ClickOn("catalogue");
    EXPECT_EQ(Message(), "Saving image...");
    // The click only starts the saving. Frames have to run and the tasks have to finish before the
    // file can be counted.
    RunFrames();
    TaskManager::GetInstance().WaitUntilIdle();
    const auto isPicture = [](const fs::directory_entry& file) { return file.path().extension() == ".png"; };
    // Expects a single .png anywhere under HOME, so that directory must hold none beforehand. The
    // empty braces are the end iterator.
    EXPECT_EQ(std::count_if(fs::recursive_directory_iterator(std::getenv("HOME")), {}, isPicture), 1);
    Step(2, 1);
    EXPECT_EQ(Message(), "");
}

TEST_F(SelectorTest, TimersLeaveVRAndBindAgain)
{
    EnterVR();
    // Step takes a number of steps and the seconds that each lasts. After two of the three seconds
    // VR is still on, and the third ends it.
    Selector().SetVrOffTimer(3);
    Step(2, 1);
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::OpenVR);
    Step(1, 1);
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Off);

    Selector().SetAutoBindSteamVR(true);
    Step(19, 1);
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Off);
    Step(1, 1);
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::OpenVR);
}

TEST_F(SelectorTest, AServerTellsTheConciergeHowItIsUsed)
{
    FakeBackend backend;
    backend.PointAt("conciergeURL", "concierge");
    // Waits for requests still under way, as the journal could otherwise lack the newest. The
    // prefix is cut off, so "/concierge/serverApp/x" becomes "/serverApp/x".
    const auto lastReport = [&] {
        while (!WebUtils::Service::GetInstance().Finished())
            std::this_thread::yield();
        const std::vector<Json::Value> reports = backend.Journal();
        return reports.empty() ? std::string() : reports.back()["target"].asString().substr(strlen("/concierge"));
    };

    Selector().SetRuntimes(m_headset.MakeViveRuntime(), m_headset.MakeOculusRuntime());
    m_headset.isPluggedIn = false;
    Selector().SetAutoBindSteamVR(true);
    Step(1, 35);
    EXPECT_THAT(lastReport(), testing::StartsWith("/serverApp/acceptMacAddress/"));
    Step(1, 35);
    EXPECT_EQ(lastReport(), "/serverApp/acceptServerStatus/Ready/") << "no headset yet";

    m_headset.isPluggedIn = true;
    Step(1, 35);
    ASSERT_EQ(Selector().GetCurrentState(), VRSelector::OpenVR);
    EXPECT_EQ(lastReport(), "/serverApp/acceptServerStatus/Active/");

    m_headset.isWorn = false;
    Step(2, 1);
    // By now 1,201 s have passed since the headset was taken off, yet the report is still Active:
    // the time away starts counting during the short steps, not at the change of the flag.
    Step(1, 1199);
    EXPECT_EQ(lastReport(), "/serverApp/acceptServerStatus/Active/") << "away for less than 1,200 s";
    Step(1, 35);
    EXPECT_EQ(lastReport(), "/serverApp/acceptServerStatus/Stale/");
    // Five steps above last 35 s or more, which matches one report for each; the two short steps
    // add none.
    EXPECT_EQ(backend.Journal().size(), 5u);
}
} // namespace
