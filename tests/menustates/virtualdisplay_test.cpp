/*
 * Casts rays at the curved display, checks which view they meet, and feeds the hits to its cursor
 * to see presses, releases and clicks arrive. `Aim` turns a bearing and a height into an
 * intersection, in which a negative distance stands for a miss. The tests that draw compare
 * pictures, and the last one checks marker transforms without the application.
 */
#include "virtualdisplay/virtualdisplay.h"

#include "menustates/menustatemachine.h"
#include "statesync/worldstate.h"
#include "support/application/apptest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"

#include <gmock/gmock.h>

using namespace ZR::BasicEvents;

namespace
{
/// Works the display by hand, since each frame without a headset would put it back into screen space.
class CurvedDisplay : public AppTest
{
protected:
    CurvedDisplay() { Display().SetMode(VirtualDisplay::Curved); }

    VirtualDisplay& Display() { return *GetCore().GetVirtualDisplay(); }
    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }

    /// From the origin of a display that has not been placed.
    MenuViewIntersection Aim(float bearing, float height = 0)
    {
        // Bearing 0 looks along -z and a positive one turns towards +x. The direction is level and
        // of unit length, so a hit on the main panel lies at its radius, 1.175.
        return Display().GetIntersection({0, height, 0}, {std::sin(bearing), 0, -std::cos(bearing)}, 0);
    }
};

struct ButtonLog : ZR::EventReceiver<GUIPointerButton>
{
    void EventReceiver_OnEvent(const GUIPointerButton& event) override { presses.push_back(event.pressed); }
    std::vector<bool> presses;
};
} // namespace

TEST_F(CurvedDisplay, ViewsHaveTheirSizes)
{
    const glm::ivec2 sizes[] = {{1503, 1024}, {1217, 204}, {1521, 1295}, {175, 50}, {400, 400}, {400, 400}};
    for (int view = 0; view < 6; ++view)
        EXPECT_EQ(Display().GetFrameBuffer(view)->GetSize(), sizes[view]) << view;

    // Half of 175 is 87.5, and 87 is expected: the fraction is dropped.
    Display().ChangeWristMenuWidthHeight(0.5f);
    EXPECT_EQ(Display().GetSurface(DisplayView::Wrist).width, 87);
}

TEST_F(CurvedDisplay, RaysMeetThePanelsOfTheArrangement)
{
    // The panel has a half arc of 0.5 and a half height of 0.4, so this ray lands at 0.25 / 0.5 =
    // 0.5 across and 0.1 / 0.4 = 0.25 up.
    const MenuViewIntersection hit = Aim(0.25f, 0.1f);
    EXPECT_EQ(hit.view, DisplayView::Main);
    EXPECT_NEAR(hit.distance, 1.175f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normalizedPosition, {0.5f, 0.25f}), 0, 1e-4f);
    EXPECT_EQ(Aim(0.93f).view, DisplayView::ToolMenu);
    EXPECT_EQ(Aim(0, -0.5f).view, DisplayView::Toolbar);
    EXPECT_LT(Aim(3).distance, 0);

    Display().StartTransitionToDedicatedMode();
    Display().Update(0.3f);
    EXPECT_EQ(Display().GetTransitionState(), VirtualDisplay::ToDedicated);
    Display().Update(0.3f);
    EXPECT_EQ(Display().GetTransitionState(), VirtualDisplay::Dedicated);
    EXPECT_EQ(Aim(0).view, DisplayView::ToolMenu);
    EXPECT_LT(Aim(-1).distance, 0);
}

TEST_F(CurvedDisplay, AHiddenViewTakesNoRay)
{
    const struct
    {
        DisplayView::Index view;
        float bearing, height;
    } aims[] = {{DisplayView::Main, 0.25f, 0.1f}, {DisplayView::Toolbar, 0, -0.5f}, {DisplayView::ToolMenu, 0.93f, 0}};
    for (const auto& [view, bearing, height] : aims)
    {
        Display().SetViewVisible(view, false);
        EXPECT_LT(Aim(bearing, height).distance, 0) << view;
        Display().SetViewVisible(view, true);
        EXPECT_EQ(Aim(bearing, height).view, view);
    }

    // From the axis of the forearm's band, where it would be without controllers, out through its middle.
    EXPECT_LT(Display().GetIntersection({0, 0.05f, 0.25f}, {0, -1, 0}, 0).distance, 0) << "no wrist menu";
}

TEST_F(CurvedDisplay, APressEndsWhenTheRayLeavesItsView)
{
    ButtonLog main;
    GetCore().GetEventManager()->Subscribe(&main, ZR::EVENT_GROUP_DESKTOP);
    // Bearing 0.93 goes on to the tool menu and 3 meets no view. `CursorUp` is not called in
    // either round, so each `false` in the log comes from the move.
    for (const float away : {0.93f, 3.0f})
    {
        Display().CursorMove(Aim(0));
        Display().CursorDown(Aim(0));
        Display().CursorMove(Aim(away));
    }
    EXPECT_THAT(main.presses, testing::ElementsAre(true, false, true, false));
}

TEST_F(CurvedDisplay, ARayPressesTheButtonThatIsDrawnThere)
{
    SetWindowSize({1200, 800});
    RunFrames();
    App().OpenHelpMenu();
    // `RunFrames` has put the display back into screen space. From here on the updates and
    // `DrawAll` are called by hand, which keeps the curved mode.
    Display().SetMode(VirtualDisplay::Curved);
    Machine().Update(0, GetCore().GetCamera());
    Display().Update(1);
    App().DrawAll();

    const glm::vec2 button = Widget("ExitButton").GetCentre();
    const float bearing = 0.5f * button.x / Display().GetSurface(0).aspect;
    const ZR::Camera& camera = *GetCore().GetCamera();
    // The button's place on the panel, seen from the eye. With w = 0 the inverse view matrix turns
    // it into a world direction without adding the camera's position, which is passed as the ray's
    // origin.
    const glm::vec4 target(1.175f * std::sin(bearing), 0.4f * button.y, -1.175f * std::cos(bearing), 0);
    const auto hit = Display().GetIntersection(camera.GetPosition(), glm::inverse(camera.GetViewMatrix()) * target, 0);
    Display().CursorMove(hit);
    App().DrawAll();

    const Picture picture = ToPicture(App().GrabWindow(m_windowSize, false));
    picture.Save("menu_curved");
    // `glm::project` counts y from the bottom of the window and the picture from its top, hence
    // the flip below.
    const glm::ivec2 pixel =
        glm::project(glm::vec3(target), glm::mat4(1), camera.GetProjectionMatrix(), glm::vec4(0, 0, m_windowSize));
    EXPECT_TRUE(IsNear(picture.At(pixel.x, m_windowSize.y - pixel.y), glm::ivec4(255), 12)) << "the cursor";

    Display().CursorDown(hit);
    Display().CursorUp(hit);
    EXPECT_TRUE(Machine().IsAtRoot());
}

TEST_F(CurvedDisplay, ThePresentersMenuAppearsWhereItIsHeld)
{
    const Picture before = Screenshot();
    const DisplayGeometry geometry{1.175f, 0.4f, 0.5f};
    GetCore().GetWorldState()->Values().narrationMenuTransform =
        glm::inverse(GetCore().GetCamera()->GetViewMatrix()) * geometry.GetHandleTransform();
    // The menu's id sits in the low eight bits, below the other number.
    Machine().SetMirrorMenuState(3 << 8 | int(MenuId::Help));

    RunFrames();
    const Picture after = Screenshot();
    after.Save("menu_mirrored");
    EXPECT_GT(after.CountDifferent(before), 600 * 400 / 5);
}

TEST(RadialMenuPose, MarksTheActiveSectionsAroundItsMiddle)
{
    // Bits 0 and 3 are set, so two markers come back in that order: section 0 above the middle and
    // section 3 to its right.
    const RadialMenuPose pose{.growth = 0.5f, .activeSections = 0b1001, .selectedSection = 3};
    const auto markers = pose.GetMarkers(DisplayView::RemoteRightRadial);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NEAR(markers[0].transform[3].y, 0.05f, 1e-6f);
    EXPECT_NEAR(markers[1].transform[3].x, 0.05f, 1e-6f);
    EXPECT_NEAR(markers[1].transform[0].x, 0.625f, 1e-6f);
}
