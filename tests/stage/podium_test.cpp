#include "configsettings/configmanager.h"
#include "core.h"
#include "hud/hud.h"
#include "narration/narrationplayer.h"
#include "stage/imagerender.h"
#include "stage/podium.h"
#include "stage/preview.h"
#include "stage/scenepreview.h"
#include "stage/teleprompter.h"
#include "support/application/headsettest.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <gmock/gmock.h>

#include <cmath>

namespace
{
constexpr glm::vec3 k_head{0, 0, 1.6f};

/// The presenter at (0, 0, 1.6) looking along +y, with the podium shown.
class PodiumTest : public HeadsetTest
{
protected:
    void SetUp() override
    {
        ConfigManager::SetVec2Variable("podiumOffset", {0.5f, -0.4f});
        Restart();
        EnterVR();
        MoveHead(k_head);
        LookAt(k_head + glm::vec3(0, 1, 0));
        GetPodium().SetIsVisible(true);
        Step();
    }

    Podium& GetPodium() { return *GetCore().GetPodium(); }

    /// Turns the head about the vertical by that many degrees from +y, to the left.
    void Turn(float degrees)
    {
        const float radians = glm::radians(90 + degrees);
        LookAt(k_head + glm::vec3(std::cos(radians), std::sin(radians), 0));
    }

    glm::vec3 Facing() { return glm::normalize(glm::vec3(glm::vec2(GetPodium().GetPosition() - k_head), 0)); }
};

TEST_F(PodiumTest, StandsAheadAndSwingsOnlyAfterAWideTurn)
{
    EXPECT_NEAR(glm::distance(GetPodium().GetPosition(), k_head + glm::vec3(0, 0.5f, -0.4f)), 0, 1e-4);

    Turn(50);
    Step(30);
    EXPECT_NEAR(glm::distance(Facing(), glm::vec3(0, 1, 0)), 0, 1e-4) << "a turn of 50 degrees leaves it";

    Turn(70);
    Step(30);
    const float swung = glm::degrees(std::acos(glm::dot(Facing(), glm::vec3(0, 1, 0))));
    EXPECT_GT(swung, 5) << "a turn of 70 degrees swings it after the head";
    EXPECT_LT(swung, 70);

    // Straight down there is no direction to follow.
    const glm::vec3 before = GetPodium().GetPosition();
    LookAt(k_head - glm::vec3(0, 0, 1));
    Step(10);
    EXPECT_NEAR(glm::distance(GetPodium().GetPosition(), before), 0, 1e-4);
    EXPECT_TRUE(std::isfinite(GetPodium().GetPosition().x));
}

TEST_F(PodiumTest, AHandleDraggedBehindTheHeadBringsItToTheHead)
{
    InteractivePoint& handle = *GetPodium().GetPodiumHandle();
    handle.Grab();
    handle.SetPositionAndRotation(k_head + glm::vec3(0, -0.3f, -0.2f), glm::mat4(1));
    Step();
    EXPECT_EQ(GetPodium().GetDistance(), 0);
    EXPECT_NEAR(GetPodium().GetHeight(), -0.2f, 1e-5);
    handle.Release();
}

TEST_F(PodiumTest, PlacesEveryActiveButtonOnItsRing)
{
    // Worked by hand: the rings are centred 0.6 before the podium, towards the presenter; 90 degrees is ahead.
    const glm::vec3 centre = GetPodium().GetPosition() - glm::vec3(0, 0.6f, 0);
    const std::tuple<const char*, float, float> recorderButtons[] = {
        {"prevSlide", 60, 0.6f},          {"nextSlide", 50, 0.6f},           {"autoScroll", 125, 0.7f},
        {"prevScript", 130, 0.6f},        {"nextScript", 120, 0.6f},         {"record", 90, 0.5f},
        {"minimize", 130, 0.5f},          {"fullScript", 120, 0.5f},         {"toggleTeleprompter", 105, 0.6f},
        {"toggleDroneCamera", 105, 0.7f}, {"toggleFixedPosition", 50, 0.5f}, {"showPreview", 65, 0.5f},
        {"stateSwitch", 90, 0.7f}};
    for (const auto& [name, degrees, radius] : recorderButtons)
    {
        const PodiumButton& button = GetPodium().GetButton(name);
        ASSERT_TRUE(button.GetActive()) << name;
        const glm::vec3 expected =
            centre + radius * glm::vec3(std::cos(glm::radians(degrees)), std::sin(glm::radians(degrees)), 0);
        EXPECT_LT(glm::distance(button.GetPoint()->GetPosition(), expected), 1e-3f) << name;
    }
    for (const char* name : {"togglePlay", "stop", "toggleFastForward", "recordAccept", "recordDecline",
                             "resetPosition", "resetTeleprompterPosition"})
        EXPECT_FALSE(GetPodium().GetButton(name).GetActive()) << name;

    GetPodium().SetMode(Podium::Viewer);
    Step();
    for (const char* name : {"togglePlay", "stop", "toggleFastForward", "stateSwitch", "minimize"})
        EXPECT_TRUE(GetPodium().GetButton(name).GetActive()) << name;
    EXPECT_FALSE(GetPodium().GetButton("record").GetActive());
}

TEST_F(PodiumTest, SwitchesItsPreviewWithItsMode)
{
    Preview* slides = GetCore().GetPreview();
    GetPodium().GetButton("stateSwitch").GetPoint()->Grab();
    GetPodium().GetButton("stateSwitch").GetPoint()->Release();
    EXPECT_EQ(GetPodium().GetMode(), Podium::Viewer);
    EXPECT_EQ(GetCore().GetPreview(), GetPodium().GetScenePreview());
    EXPECT_EQ(GetCore().GetImageRender()->GetCurrentKind(), ImageItem::Scene);

    GetPodium().GetButton("stateSwitch").GetPoint()->Grab();
    GetPodium().GetButton("stateSwitch").GetPoint()->Release();
    EXPECT_EQ(GetPodium().GetMode(), Podium::Recorder);
    EXPECT_EQ(GetCore().GetPreview(), slides);
    EXPECT_EQ(GetCore().GetImageRender()->GetCurrentKind(), ImageItem::Slide);
}

TEST_F(PodiumTest, HiddenItOffersNothing)
{
    GetPodium().SetIsVisible(false);
    Step();
    for (const char* name : {"record", "minimize", "stateSwitch", "showPreview"})
        EXPECT_FALSE(GetPodium().GetButton(name).GetPoint()->IsEnabled()) << name;
    EXPECT_FALSE(GetPodium().GetPodiumHandle()->IsEnabled());
    EXPECT_FALSE(GetCore().GetPreview()->GetVisible());

    GetPodium().SetIsVisible(true);
    Step();
    GetPodium().GetButton("minimize").GetPoint()->Grab();
    Step();
    EXPECT_FALSE(GetPodium().GetIsVisible()) << "minimized";
}

TEST_F(PodiumTest, OffersTheTeleprompterResetOnlyWhileItShowsAndKeepsStillInDemoMode)
{
    GetCore().GetTeleprompter()->SetIsShown(true);
    EXPECT_FALSE(GetPodium().GetButton("resetTeleprompterPosition").GetActive());
    Step();
    EXPECT_TRUE(GetPodium().GetButton("resetTeleprompterPosition").GetActive());

    ConfigManager::SetBoolVariable("demoMode", true);
    GetPodium().GetButton("minimize").GetPoint()->Grab();
    GetPodium().GetButton("minimize").GetPoint()->Release();
    EXPECT_TRUE(GetPodium().GetIsVisible()) << "demo mode keeps the podium";
    ConfigManager::SetBoolVariable("demoMode", false);
}

TEST_F(PodiumTest, IsSeenAsADeskWithButtonsAndLabels)
{
    HideSurroundings();
    LookAt(k_head + glm::vec3(0, 1, -0.8f));
    Step(2);
    const Picture seen = SeeWith(Left);
    seen.Save("podium");
    EXPECT_GT(seen.CountLit(20), 500) << "the desk";
}
} // namespace
