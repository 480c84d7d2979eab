#include "configsettings/configmanager.h"
#include "core.h"
#include "handheld/flipmenu.h"
#include "handheld/handheldtest.h"
#include "handheld/wristwatch.h"
#include "multiplayer/multiplayerclient.h"

namespace
{
constexpr glm::vec3 k_watchPlace(0, -1.15f, 1.36f);

class WristWidgets : public HandHeldTest
{
protected:
    /// The controller's own captions would cover the watch.
    WristWidgets() { ConfigManager::SetBoolVariable("showButtonLabels", false); }

    Wristwatch& Watch() { return *GetCore().GetWristwatch(); }
    FlipMenu& Menu() { return *GetCore().GetFlipMenu(); }

    /// Where a button of the open menu is, from the watch's own frame: the menu's y axis leaves the palm, which is the
    /// watch face's -x, and its x and z axes are the watch's -y and -z.
    glm::vec3 ButtonPlace(glm::vec3 offset)
    {
        const glm::mat4 wrist = Watch().GetTransform();
        const glm::vec3 x = glm::normalize(glm::vec3(wrist[0])), y = glm::normalize(glm::vec3(wrist[1])),
                        z = glm::normalize(glm::vec3(wrist[2]));
        return glm::vec3(wrist[3]) - 0.031f * x - offset.x * y - offset.y * x - offset.z * z;
    }
};
} // namespace

TEST_F(WristWidgets, TheWatchShowsTheTimeOnTheWrist)
{
    ShowWatchAt(k_watchPlace);
    EXPECT_LT(glm::distance(glm::vec3(Watch().GetTransform()[3]), k_watchPlace), 1e-3f);
    const Picture picture = SeeWith(Left);
    picture.Save("wristwatch");
    // The digits are amber, and eight of their segments at least are lit at any time of day.
    const int amber = picture.Count([](glm::ivec4 c) { return c.r > 150 && c.g > 90 && c.g < 200 && c.b < 80; });
    EXPECT_GT(amber, 30);
}

TEST_F(WristWidgets, TheFlipMenuOpensWhileThePalmFacesTheHead)
{
    EXPECT_FALSE(Menu().IsOpen());
    ShowWatchAt(k_watchPlace);
    EXPECT_TRUE(Menu().IsOpen());
    SeeWith(Left).Save("flip_menu");

    PointAt(Right, {0, 2, 1.3f});
    Step(2);
    EXPECT_FALSE(Menu().IsOpen());
}

TEST_F(WristWidgets, TheFlipMenuTogglesItsSettings)
{
    ConfigManager::SetBoolVariable("grabMove", false);
    ConfigManager::SetBoolVariable("cutMesh", false);
    ShowWatchAt(k_watchPlace);
    ASSERT_TRUE(Menu().IsOpen());

    PressAt(Left, ButtonPlace({0, 0, -0.1f}));
    EXPECT_TRUE(ConfigManager::GetBoolVariable("grabMove"));
    PressAt(Left, ButtonPlace({0.1f, 0, 0}));
    EXPECT_TRUE(ConfigManager::GetBoolVariable("cutMesh"));
    PressAt(Left, ButtonPlace({-0.1f, 0, 0}));
    EXPECT_TRUE(GetCore().GetMultiplayerClient()->GetIsMuted());
    PressAt(Left, ButtonPlace({0, 0, -0.1f}));
    EXPECT_FALSE(ConfigManager::GetBoolVariable("grabMove"));
}

TEST_F(WristWidgets, OnTheDesktopTheFlipMenuNeverOpens)
{
    ShowWatchAt(k_watchPlace);
    ASSERT_TRUE(Menu().IsOpen());
    Selector().TrySetState(VRSelector::Off);
    Step(2);
    EXPECT_FALSE(Menu().IsOpen());
}
