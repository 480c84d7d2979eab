#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"
#include "support/application/headsettest.h"
#include "support/platform/scopedenvironment.h"
#include "taskmanager/taskmanager.h"
#include "vrselector/selectorpanel.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
class SelectorTest : public HeadsetTest
{
protected:
    const std::string& Message() { return Selector().GetPanel().GetMessage(); }

    void ClickOn(const std::string& widget)
    {
        Step();
        const glm::vec2 centre = Selector().GetPanel().FindWidget(widget)->GetCentre();
        const glm::vec2 window(m_windowSize);
        Click(window / 2.0f + glm::vec2(centre.x, -centre.y) * window.y / 2.0f);
    }

    ScopedEnvironment m_noRuntime{"XR_RUNTIME_JSON", "/nowhere/runtime.json"};
};

TEST_F(SelectorTest, WithoutARuntimeTheDesktopGoesOn)
{
    const int lit = Screenshot().CountLit();
    for (const auto& [state, message] :
         {std::pair{VRSelector::Oculus, "No oculus detected"}, {VRSelector::OpenVR, "No HMD detected"}})
    {
        EXPECT_FALSE(Selector().TrySetState(state));
        EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Choosing);
        EXPECT_EQ(Message(), message);
        EXPECT_EQ(Selector().GetVR()->GetEyeCount(), 1);
        EXPECT_GT(Screenshot().CountLit(), lit * 9 / 10);
    }
    Screenshot().Save("selector_no_headset");
    EXPECT_FALSE(Selector().TrySetState(VRSelector::State(5)));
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
    EXPECT_EQ(Message(), "Use VR camera tool");
    Screenshot().Save("selector_in_vr");

    Selector().SetIsHidden(true);
    ClickOn("vr_enable");
    EXPECT_TRUE(m_headset.isRunning);
    Selector().SetIsHidden(false);
    ClickOn("vr_enable");
    EXPECT_EQ(Selector().GetCurrentState(), VRSelector::Off);
    EXPECT_FALSE(m_headset.isRunning);
}

TEST_F(SelectorTest, TheTitleFadesAndTheCameraButtonSavesAPicture)
{
    Open({.name = "Hippocampus"});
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
    RunFrames();
    TaskManager::GetInstance().WaitUntilIdle();
    const auto isPicture = [](const fs::directory_entry& file) { return file.path().extension() == ".png"; };
    EXPECT_EQ(std::count_if(fs::recursive_directory_iterator(std::getenv("HOME")), {}, isPicture), 1);
    Step(2, 1);
    EXPECT_EQ(Message(), "");
}

TEST_F(SelectorTest, TimersLeaveVRAndBindAgain)
{
    EnterVR();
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
} // namespace
