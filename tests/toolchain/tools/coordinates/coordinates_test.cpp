/*
 * Moves the right controller and checks what the coordinate tool writes on its small screen: a
 * heading with frame and unit, and the tip's three coordinates. Letting go of the pad switches
 * between world and volume coordinates, and the trigger puts the current volume's crosshair at the
 * tip. The texts are refreshed by an update, so the tests step after a move or a switch before
 * reading them. Some tests read the strings, others the pixels drawn from them.
 */
#include "core.h"
#include "menustates/menustatemachine.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/crosshair.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/graphics/textfit.h"
#include "toolchain/tools/coordinates/coordinatereaderscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrstrings.h"

#include <glm/gtx/component_wise.hpp>

using Frame = CoordinateTexts::Frame;

namespace
{
// The third decimal and the minus sign make rounding and sign visible: -0.333 has to appear as
// -0.33.
constexpr glm::vec3 k_tip{0.1f, 1.25f, -0.333f};
constexpr const char* k_worldCoordinates = "<c#a0a010ff>0.10</c><n><c#a0a010ff>1.25</c><n><c#a0a010ff>-0.33</c>";

class CoordinatesTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // Leaves the eye size alone, so a test may set it beforehand. The last assertion guards the
    // helpers below, which dereference Scene without a check.
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        Open();
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "CoordinateTool");
        Step();
        ASSERT_TRUE(Scene());
    }

    CoordinateReaderScene* Scene() { return Tools().GetHeldTool(true)->GetComponent<CoordinateReaderScene>(); }
    // The heading is the first text and the coordinates are the second; the two helpers depend on
    // that order.
    std::string Heading() { return Scene()->GetScreenTexts()[0].text; }
    std::string Coordinates() { return Scene()->GetScreenTexts()[1].text; }

    Picture ReadScreen()
    {
        // Reading takes the pixels of the bound buffer, so the screen's is bound first and
        // released afterwards, lest later drawing or reading go to it.
        Scene()->GetScreen().GetFrameBuffer().BindForReading();
        Picture image = Picture::Read(ControllerScreen::k_size);
        ZR::FrameBuffer::Unbind();
        return image;
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, CoordinatesTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(CoordinatesTest, TheScreenShowsTheTipInTheWorldOrInTheVolumeAndThePadSwitches)
{
    Start(GetParam());
    MoveProbe(Right, k_tip);
    Step();
    EXPECT_EQ(Heading(), "CoordSys: <c#a0a010ff>World / m</c>");
    EXPECT_EQ(Coordinates(), k_worldCoordinates);

    // A press alone changes nothing: the frame switches as the pad is let go.
    Press(Right, Button::Touchpad);
    EXPECT_EQ(Scene()->GetFrame(), Frame::World);
    Release(Right, Button::Touchpad);
    ASSERT_EQ(Scene()->GetFrame(), Frame::Object);
    Step(); // The screen shows the new frame from the next update.
    // Computed from where the probe really is, by the volume's own transformation, so the
    // expectation holds wherever the volume was placed.
    const glm::vec3 inVolume = Volume().GetTransformation()->WorldToLocal(GetProbe(Right));
    EXPECT_EQ(Heading(), "CoordSys: <c#a0a010ff>Object / " + Volume().GetProjectUnit() + "</c>");
    EXPECT_EQ(Coordinates(), ZR::Format("<c#a0a010ff>%.2f</c><n><c#a0a010ff>%.2f</c><n><c#a0a010ff>%.2f</c>",
                                        inVolume.x, inVolume.y, inVolume.z));

    Tap(Right, Button::Touchpad);
    EXPECT_EQ(Scene()->GetFrame(), Frame::World);
    Step();
    EXPECT_EQ(Coordinates(), k_worldCoordinates);
}

TEST_P(CoordinatesTest, TheScreenIsLegibleOnTheController)
{
    Start(GetParam());
    const std::string model = GetParam() == VRSelector::Oculus ? "touch" : "wand";
    MoveProbe(Right, GetHead() + glm::vec3(0.05f, 0.3f, -0.2f));
    LookAt(GetProbe(Right));
    SeeWith(Left).Save("coordinates_" + model);
    const Picture screen = ReadScreen();
    screen.Save("coordinates_screen_" + model);
    // The highlight colour a0a010 is (160, 160, 16). Asking for half its red and green still
    // counts the softened edges of the letters, while the low blue keeps white out.
    const auto isHighlight = [](glm::ivec4 p) { return p.r > 80 && p.g > 80 && p.b < 40; };
    const auto isWhite = [](glm::ivec4 p) { return p.r > 150 && p.g > 150 && p.b > 150; };
    EXPECT_GT(screen.Count(isHighlight), 30) << "the frame, the unit and the three numbers";
    EXPECT_GT(screen.Count(isWhite), 20) << "the caption";
    // Nothing reaches the right or the bottom edge, where a clipped text would.
    constexpr int k_margin = 3;
    const glm::ivec2 size = ControllerScreen::k_size;
    // Counts pixels in the last three columns and rows. Alpha is dropped before the brightest
    // channel is taken, so an opaque black background is not counted as lit.
    int litAtEdges = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if ((x >= size.x - k_margin || y >= size.y - k_margin) && glm::compMax(glm::ivec3(screen.At(x, y))) > 40)
                ++litAtEdges;
    EXPECT_EQ(litAtEdges, 0);
}

TEST_F(CoordinatesTest, TheTriggerPutsTheCurrentVolumesCrosshairAtTheTip)
{
    Start();
    const glm::vec3 spot(0.1f, 0.05f, 1.25f);
    MoveProbe(Right, spot);
    Tap(Right, Button::Trigger);
    const glm::vec3 expected = Volume().GetTransformation()->WorldToLocal(GetProbe(Right));
    EXPECT_TRUE(IsAt(Volume().GetCrosshair()->GetPosition(), expected, 1e-4f));

    // With the attached volume current, its crosshair moves, to the tip in its own coordinates.
    VoxelProject& second = Attach({.name = "second"});
    // Moved away from the first volume, so that one point in the world has different coordinates
    // in each and a mix-up would show.
    second.GetTransformation()->SetPosition({0.3f, 0, 1.2f});
    second.SetIsCurrent(true);
    Step();
    // Noted before the probe moves by 0.2, and compared below with no tolerance: the volume that
    // is not current must keep its crosshair exactly.
    const glm::vec3 loadedBefore = Volume().GetCrosshair()->GetPosition();
    MoveProbe(Right, spot + glm::vec3(0.2f, 0, 0));
    Tap(Right, Button::Trigger);
    EXPECT_TRUE(
        IsAt(second.GetCrosshair()->GetPosition(), second.GetTransformation()->WorldToLocal(GetProbe(Right)), 1e-4f));
    EXPECT_TRUE(IsAt(Volume().GetCrosshair()->GetPosition(), loadedBefore, 0));
}

TEST_F(CoordinatesTest, TheMenuExplainsTheToolAndFits)
{
    // Has to come before Start here, so that the headset is entered with the larger view.
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    const GUIActor* tree = GetCore().GetMenuStateMachine()->GetViews().GetActor(DisplayView::ToolMenu);
    ASSERT_TRUE(tree);
    ExpectTextsFit(*tree, display.GetDPI());
    const ZR::FrameBuffer& target = *display.GetFrameBuffer(DisplayView::ToolMenu);
    target.BindForReading();
    const Picture menu = Picture::Read(target.GetSize());
    menu.Save("view-coordinates_menu");
    // The texts can fit in a view that was never drawn, so the pixels are checked as well.
    EXPECT_GT(menu.CountLit(), 1000);
    ZR::FrameBuffer::Unbind();
}

TEST_F(CoordinatesTest, WithoutAVolumeTheScreenKeepsItsLastTextsAndTheTriggerDoesNothing)
{
    Start();
    MoveProbe(Right, k_tip);
    Step();
    GetCore().CloseProjects();
    Step();
    // A screen that still followed the tip would now show 0.60 in place of 0.10.
    MoveProbe(Right, k_tip + glm::vec3(0.5f, 0, 0));
    Tap(Right, Button::Trigger);
    Tap(Right, Button::Touchpad);
    Step();
    EXPECT_EQ(Coordinates(), k_worldCoordinates);
    // The frame changes though the texts above still give the world coordinates, since these are
    // not refreshed without a volume.
    EXPECT_EQ(Scene()->GetFrame(), Frame::Object) << "the pad still switches";
}
