/*
 * Drives the counting tool through scripted hands and posted menu actions, then reads the outcome
 * from the point manager, the prompt, the widgets or a rendered picture. CountingTest holds the
 * shared steps, CountingMenuTest adds an opened tool menu and timed holds on its widgets, and
 * RemoteCounting adds a second user whose world state is polled until a change arrives. Input is
 * followed by steps or frames before its effect is checked, as the order of calls in the helpers
 * shows. Two tests also write a file and let an external reference command judge it, with exit
 * status 0 as agreement.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/countingpointmanager/counts/proofsession.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/records/colorpoint.h"
#include "foundation/records/placedlabelinfo.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "stage/confettimanager.h"
#include "support/application/sessiontest.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/counting/countingtoolmenuhandler.h"
#include "toolchain/tools/counting/countingtoolscene.h"
#include "toolchain/tools/counting/rules/countingrules.h"
#include "toolchain/tools/label/labeltoollogic.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <fstream>
#include <limits>

using testing::ElementsAre;

namespace
{
// These are series numbers, used both as arguments of SetColor() and as keys of the count map. The
// eraser is CountingRules::k_eraser, the number just past the last colour, which is why loops over
// the colours stop before it.
constexpr int k_red = 0, k_yellow = 2, k_green = 3;
/// The volume is one unit wide at (0, 0, 1.2): these are well inside it, and more than the reach apart.
constexpr glm::vec3 k_spots[] = {{-0.2f, 0, 1.1f}, {0, 0, 1.2f}, {0.2f, 0.05f, 1.3f}, {0.1f, -0.1f, 1.0f}};

// The parameter names the VR runtime and is read only by the TEST_P test. The TEST_F tests on this
// fixture must not call GetParam() and rely on Start()'s default device.
class CountingTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, const TestVolume& volume = {})
    {
        // The volume is opened before VR is entered and the tool is chosen last. The closing step
        // lets the choice take effect before Held() and Scene(), which dereference the held tool
        // and its component, are used.
        Open(volume);
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "CountingTool");
        Step();
    }

    Tool& Held() { return *Tools().GetHeldTool(true); }
    CountingToolScene& Scene() { return *Held().GetComponent<CountingToolScene>(); }
    CountingPointManager& Points() { return *Volume().GetCountingPointManager(); }
    int CountOf(int series) { return Points().GetCountMap()[series]; }

    void PlaceAt(glm::vec3 spot)
    {
        // What the tap does depends on the colour that the scene holds: with a colour it places or
        // recolours a point, and with the eraser the same call erases. The hand stays at the spot
        // afterwards, so GetProbe(Right) gives the tip that was used.
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    Picture ReadScreen()
    {
        // Reads the tool's own little screen from its frame buffer rather than from a view of the
        // scene. The pixels are copied into the Picture before the buffer is unbound, so two
        // readings can be held side by side.
        Scene().GetScreen().GetFrameBuffer().BindForReading();
        Picture image = Picture::Read(ControllerScreen::k_size);
        ZR::FrameBuffer::Unbind();
        return image;
    }

    /// Records a tip for the reference, which maps it with the volume's inverse model matrix itself.
    void Expect(glm::vec3 tip, int series) { m_expected.emplace_back(tip, series); }

    void CheckStoredPoints()
    {
        // Writes what the reference needs to work out the stored points by itself: a line with the
        // voxel size, a line with a matrix of 16 numbers, then a line with tip and series for each
        // expected point. The tips are in world coordinates, so an error in the tool's own mapping
        // into the volume can't cancel out here.
        const fs::path file = fs::path(getenv("HOME")) / "expected.txt";
        std::ofstream out(file);
        const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize();
        out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n';
        const glm::mat4 inverse = Volume().GetTransformation()->GetInverseCorrectedTransform();
        // glm indexes a matrix by column first, so the numbers go out column by column: i = 0 to 3
        // is the first column and i = 12 to 14 is the translation. A reader that takes them row by
        // row would get the transpose.
        for (int i = 0; i < 16; ++i)
            out << inverse[i / 4][i % 4] << ' ';
        out << '\n';
        for (const auto& [tip, series] : m_expected)
            out << tip.x << ' ' << tip.y << ' ' << tip.z << ' ' << series << '\n';
        // The stream must be closed before the command runs, otherwise the last lines could still
        // sit in its buffer and the reference would read a shortened file.
        out.close();
        const fs::path folder = Volume().GetPathToProjectFile().parent_path();
        EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string() + " " + file.string()).c_str()), 0);
    }

    // Mirrors by hand what the volume should hold, in the order of placing. A test that recolours
    // or erases a point has to change this list too, because CheckStoredPoints() writes it out as
    // it stands.
    std::vector<std::pair<glm::vec3, int>> m_expected;
};

/// The counting tool's menu, open on the right hand's half of the tool menu.
class CountingMenuTest : public CountingTest
{
protected:
    void Start(const TestVolume& volume = {})
    {
        // The size of the eye pictures is set before the base Start() enters VR. This Start()
        // hides the one of CountingTest, hence the qualified call. The sixty steps give the menu
        // time to open before a widget is looked up.
        m_headset.eyeSize = glm::ivec2(900);
        CountingTest::Start(VRSelector::OpenVR, volume);
        Tap(Right, Button::Menu);
        Step(60);
        ASSERT_TRUE(FindWidget(DisplayView::ToolMenu, "manualTab"));
    }

    GUIActor* Find(const std::string& name) { return FindWidget(DisplayView::ToolMenu, name); }

    /// The action as the widget would post it, to the hand's menu.
    void Post(ZR::BasicEvents::GUIAction action)
    {
        // The pointer index and the right hand's event group are fixed here, so the action reaches
        // the right hand's menu only. The step afterwards lets its effect be checked as soon as
        // this returns.
        action.pointer = 0;
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    void ShowTab(const std::string& tab)
    {
        // A tab's name serves twice: as the action that selects it, and with "Content" appended as
        // the name of the panel that it shows. For example "manualTab" must make
        // "manualTabContent" visible.
        Post({.action = tab});
        ASSERT_TRUE(Find(tab + "Content")->IsVisible());
        // The widgets of a panel just shown find their places in a draw.
        SeeWith(Right);
    }

    /// Points at the widget and holds the trigger for that long in steps of 10 ms, then lets go.
    void HoldWidget(const std::string& name, int hundredths)
    {
        // The hand is brought to a fixed place near the head before it is aimed, so the aim
        // doesn't depend on where an earlier step of the test left it.
        MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
        PointAtWidget(Right, DisplayView::ToolMenu, name);
        // The trigger is set directly instead of with Press(), so that the clock is under control:
        // one step of zero seconds registers the press, then each step adds 0.01 s.
        // HoldWidget(name, 201) thus holds for 2.01 s. The trigger is still down on return, so a
        // test can look at a progress bar in mid hold; LetGo() must follow.
        m_headset.hands[Right].pressed[Button::Trigger] = true;
        m_headset.hands[Right].trigger = 1;
        Step(1, 0);
        Step(hundredths, 0.01f);
    }

    void LetGo()
    {
        m_headset.hands[Right].pressed[Button::Trigger] = false;
        m_headset.hands[Right].trigger = 0;
        // A step of zero seconds registers the release without adding to the time held. A hold of
        // 1.99 s therefore stays 1.99 s and can't slip past a limit of two seconds.
        Step(1, 0);
    }

    float WidthOf(const std::string& progress) { return Find(progress)->FindParameter(GUIAnchorKind::Width)->value; }

    std::string TextOf(const std::string& label) { return dynamic_cast<Label*>(Find(label))->text; }

    void ExpectViewFits(int view, const std::string& picture)
    {
        // Frames are run first so that the view is drawn in its present state. The call below is
        // qualified because this method hides the base one; without the qualifier it would call
        // itself without end.
        RunFrames();
        ToolTest::ExpectViewFits(view, picture);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, CountingTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(CountingTest, TheTriggerPlacesRecoloursAndAddsPointsAndTheGripErases)
{
    Start(GetParam());
    // The first element has to spell out std::pair, since it alone gives the list its element
    // type. The braced ones after it take part in no deduction and are converted to that type.
    for (const auto& [spot, color] : {std::pair(k_spots[0], k_red), {k_spots[1], k_yellow}, {k_spots[2], k_green}})
    {
        Scene().SetColor(color);
        PlaceAt(spot);
        // The tip is recorded from the probe's actual place after the press, not from the spot
        // that was asked for, so a small difference between the two doesn't count against the
        // stored point.
        Expect(GetProbe(Right), color);
    }
    EXPECT_EQ(CountOf(k_red), 1);
    EXPECT_EQ(CountOf(k_yellow), 1);
    EXPECT_EQ(CountOf(k_green), 1);

    // Green on the red point recolours it in place; with the thumb on the pad it adds one beside it.
    PlaceAt(k_spots[0] + glm::vec3(0.005f, 0, 0));
    // The recoloured point keeps the place of its first press. That is why only the series of
    // m_expected[0] changes below, and its tip, 0.005 away from the second press, is left alone.
    EXPECT_EQ(CountOf(k_red), 0);
    EXPECT_EQ(CountOf(k_green), 2);
    m_expected[0].second = k_green;
    Touch(Right, Button::Touchpad);
    PlaceAt(k_spots[2] + glm::vec3(0.005f, 0, 0));
    Expect(GetProbe(Right), k_green);
    Touch(Right, Button::Touchpad, false);
    EXPECT_EQ(CountOf(k_green), 3) << "green beside green adds";
    Scene().SetColor(k_yellow);
    Touch(Right, Button::Touchpad);
    // Three points now lie around k_spots[2]: the first green one, a green one at +0.005 and this
    // yellow one at -0.005. The sweep at the end depends on them being that close together.
    PlaceAt(k_spots[2] - glm::vec3(0.005f, 0, 0));
    Expect(GetProbe(Right), k_yellow);
    Touch(Right, Button::Touchpad, false);
    EXPECT_EQ(CountOf(k_yellow), 2) << "the thumb on the pad adds beside another colour";
    EXPECT_EQ(CountOf(k_green), 3);
    Scene().SetColor(k_green);

    // The screen names the colour and its count.
    LookAt(GetProbe(Right));
    const Picture seen = SeeWith(Left);
    seen.Save(GetParam() == VRSelector::Oculus ? "counting_stick" : "counting_wand");

    // The grip holds the eraser: a press erases once, and a hold past half a second sweeps.
    Press(Right, Button::Grip);
    // Twenty steps with the grip held bring up the eraser. A grip that is released quickly is a
    // different gesture, so the colour index is checked while the button is still down.
    Step(20);
    EXPECT_EQ(Scene().GetColorIndex(), CountingRules::k_eraser);
    PlaceAt(k_spots[1]);
    EXPECT_EQ(CountOf(k_yellow), 1);
    m_expected.erase(m_expected.begin() + 1);
    // The hold starts at k_spots[3], where no point was placed, so the press itself erases
    // nothing. After 35 steps the sweep is running and the hand is moved onto the cluster with the
    // trigger still down; the counts afterwards show what the movement alone took.
    MoveProbe(Right, k_spots[3]);
    Press(Right, Button::Trigger);
    Step(35);
    MoveProbe(Right, k_spots[2]);
    Step(3);
    Release(Right, Button::Trigger);
    Release(Right, Button::Grip);
    EXPECT_EQ(Scene().GetColorIndex(), k_green) << "the grip gives the colour back";
    EXPECT_EQ(CountOf(k_yellow), 0) << "the sweep takes the points in reach";
    EXPECT_EQ(CountOf(k_green), 1);
    // The list held five entries: recoloured, yellow, green, green, yellow. The single press
    // removed the second, and the sweep removes the last three, so one green point at k_spots[0]
    // remains to be compared with the stored data.
    m_expected.erase(m_expected.end() - 3, m_expected.end());
    ASSERT_EQ(Points().GetTotalCount(), int(m_expected.size()));
    CheckStoredPoints();
}

/// The series whose colour points the most the way of `seen`, as red, green and blue.
int NearestSeries(const CountingPointManager& points, glm::ivec4 seen)
{
    int nearest = -1;
    float best = -1;
    for (int series = 0; series < CountingRules::k_eraser; ++series)
    {
        // Compares directions only, so shading doesn't matter: (200, 0, 0) and (100, 0, 0) are
        // equally red. The small addition keeps a black pixel from being normalised as a zero
        // vector, which would give NaN, fail the comparison for each series and leave -1 as the
        // result.
        const float alike = glm::dot(glm::normalize(glm::vec3(points.GetColorByID(series))),
                                     glm::normalize(glm::vec3(seen) + glm::vec3(1e-3f)));
        if (alike > best)
            std::tie(nearest, best) = std::tuple(series, alike);
    }
    return nearest;
}

TEST_F(CountingTest, EachColoursPointsAreDrawnInThatColour)
{
    // A volume of zero voxels puts nothing of its own in front of or behind the points, so the
    // pixel at a point's centre shows the point's colour.
    Start(VRSelector::OpenVR, {.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
    std::vector<glm::vec3> tips;
    for (int series = 0; series < CountingRules::k_eraser; ++series)
    {
        Scene().SetColor(series);
        // Neighbours are 0.1 apart in x and 0.05 in z, far enough that a press adds a point rather
        // than recolouring the one before. Series 3, for example, goes to (0, 0, 1.25). The tips
        // are appended in the order of the series, so tips[series] finds them again below.
        tips.emplace_back(-0.3f + 0.1f * float(series), 0, 1.2f + 0.05f * float(series % 2));
        PlaceAt(tips.back());
    }
    ASSERT_EQ(Points().GetTotalCount(), CountingRules::k_eraser);
    // The hand is taken away from the row of points before the picture is made, so that the tool
    // doesn't cover the last of them.
    MoveProbe(Right, {0.6f, -1.4f, 0.3f});

    const Picture picture = RenderComplete({640, 480});
    picture.Save("counting_colours");
    for (int series = 0; series < CountingRules::k_eraser; ++series)
    {
        // PixelOf() takes a place in the volume, while the tips are in the world, hence the
        // conversion. Each point is looked up by its own projection, so the test holds for another
        // camera as long as no point hides another.
        const glm::ivec2 pixel = PixelOf(Volume().GetTransformation()->WorldToLocal(tips[series]), picture);
        const glm::ivec4 seen = picture.At(pixel.x, pixel.y);
        EXPECT_EQ(NearestSeries(Points(), seen), series) << seen.r << ' ' << seen.g << ' ' << seen.b;
    }
}

TEST_F(CountingTest, TheScreenShowsTheColourAndItsCountOrTheEraser)
{
    Start();
    Scene().SetColor(k_green);
    PlaceAt(k_spots[0]);
    PlaceAt(k_spots[1]);
    // The screen is drawn after the second point is placed and looked at, so the picture belongs
    // to the count of two and not to an earlier state.
    Step();
    LookAt(GetProbe(Right));
    SeeWith(Left);
    const Picture colour = ReadScreen();
    colour.Save("counting_screen_green");
    Scene().SetColor(CountingRules::k_eraser);
    Step();
    const Picture eraser = ReadScreen();
    eraser.Save("counting_screen_eraser");
    // Both kinds of pixel are bright in red and dark in blue, and green alone separates them:
    // above 80 for the captions' colour, below 40 for the eraser's. No pixel can count as both, so
    // the zero for eraser red below is a real check.
    const auto isTagColour = [](glm::ivec4 p) { return p.r > 80 && p.g > 80 && p.b < 40; };
    const auto isEraserRed = [](glm::ivec4 p) { return p.r > 80 && p.g < 40 && p.b < 40; };
    EXPECT_GT(colour.Count(isTagColour), 40) << "the two captions";
    EXPECT_EQ(colour.Count(isEraserRed), 0);
    EXPECT_GT(eraser.Count(isEraserRed), 40);
}

TEST_F(CountingTest, AFreshToolsFirstTouchpadPressOpensItsRadialMenuWithThatPresssItems)
{
    Start();
    // This is the first press since the tool was taken, so the labels read below must have been
    // filled in by the very press that opens the menu.
    Press(Right, Button::Touchpad);
    EXPECT_TRUE(Hands::IsRadialMenuOpen(GetCore(), true));
    auto& radial = *Held().GetComponent<RadialMenuComponent>();
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Hide Points");
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Left), "Show Points Outside ROI");
    // The hand's movement while the pad is down chooses the item, and the release carries it out:
    // +z stands for Up, which reads "Hide Points" here. The points' visibility is therefore
    // checked only after the release.
    MoveProbe(Right, GetProbe(Right) + glm::vec3(0, 0, 0.1f));
    Release(Right, Button::Touchpad);
    EXPECT_FALSE(Points().GetShowCount());
    EXPECT_FALSE(Hands::IsRadialMenuOpen(GetCore(), true));

    // The item offers the opposite of the present state, and its label is read again after another
    // press of the pad. With the points now hidden, the same place reads "Show Points".
    Tap(Right, Button::Touchpad);
    EXPECT_EQ(radial.GetLabel(RadialMenuComponent::Up), "Show Points");
}

TEST_F(CountingTest, ATogglePendingOverAClosedProjectDoesNothing)
{
    Start();
    Press(Right, Button::Touchpad);
    ASSERT_TRUE(Hands::IsRadialMenuOpen(GetCore(), true));
    // The project goes while the radial menu is open and a choice is still to come. The movement
    // and release after it are the same ones that hide the points in the test above, so the
    // pending toggle is really asked for. From here on Volume() and Points() must not be used.
    GetCore().CloseProjects();
    Step();
    MoveProbe(Right, GetProbe(Right) + glm::vec3(0, 0, 0.1f));
    Release(Right, Button::Touchpad);
    Step(3);
    SUCCEED() << "no project, no crash";
}

TEST_F(CountingTest, APromptAboutAProjectThatClosesGoesWithItAndTheToolSwitchesCleanlyMidHold)
{
    Start();
    // One temporary point in a box from -16 to 16 is enough of a result for the tool to ask about,
    // without running a count.
    Points().InsertTempPoints({glm::vec3(1)}, {glm::vec3(-16), glm::vec3(16)});
    Points().SetDrawTempPoints(true);
    Press(Right, Button::Touchpad);
    Step(2);
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    ASSERT_TRUE(prompt.GetIsShown());

    GetCore().CloseProjects();
    Step(2);
    EXPECT_FALSE(prompt.GetIsShown());
    EXPECT_FALSE(Hands::IsRadialMenuOpen(GetCore(), true));
    Release(Right, Button::Touchpad);

    // A hand that takes another tool with the grip and the trigger down comes back to a colour, not the eraser.
    Open({.name = "second"});
    GetCore().GetMenuStateMachine()->SelectTool(true, "CountingTool");
    Scene().SetColor(k_green);
    // Both buttons go down under the counting tool but come up under the transform tool, so the
    // counting tool gets no release to end the eraser with. The colour has to come back through
    // the change of tools itself.
    Press(Right, Button::Grip);
    Step(20);
    Press(Right, Button::Trigger);
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    Release(Right, Button::Trigger);
    Release(Right, Button::Grip);
    GetCore().GetMenuStateMachine()->SelectTool(true, "CountingTool");
    Step();
    EXPECT_EQ(Scene().GetColorIndex(), k_green);
}

TEST_F(CountingTest, AutomaticResultsAskForAColourThenToBeSavedOrDiscarded)
{
    Start();
    ConfigManager::SetBoolVariable("showLastCountResult", true);
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    const std::pair<glm::vec3, glm::vec3> box(glm::vec3(-16), glm::vec3(16));

    // A first result, which is put aside for comparison with the next.
    Points().InsertTempPoints({glm::vec3(1), glm::vec3(2)}, box);
    Points().SetDrawTempPoints(true);
    Step();
    EXPECT_TRUE(prompt.GetIsShown());
    // Between the two results the points are cleared with false, and afterwards the earlier result
    // can still be shown with SetDrawLastTempPoints(). The step in between lets the tool see that
    // the first result is gone before the second arrives.
    Points().ClearTempPoints(false);
    Step();

    Points().InsertTempPoints({glm::vec3(3), glm::vec3(4), glm::vec3(5)}, box);
    Points().SetDrawTempPoints(true);
    Points().SetDrawLastTempPoints(true);
    Step(2);
    ASSERT_TRUE(prompt.GetIsShown());
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Which color looks better?");

    // The magenta points, the current ones, are kept; then the save prompt follows.
    const glm::vec3 centre(0, -1.1f, 1.375f), right(1, 0, 0);
    // The prompt is answered by touching one of its sides with the tip: +0.1 along x keeps or
    // saves, -0.1 discards. The hand faces +y throughout, so MoveProbe() has to change its place
    // only.
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    MoveProbe(Right, centre + 0.1f * right);
    Tap(Right, Button::Trigger);
    Step(2);
    EXPECT_FALSE(Points().GetDrawLastTempPoints());
    ASSERT_TRUE(prompt.GetIsShown()) << "the save prompt";
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Would you like to save these points?");
    // The same movement and tap as before now answer another question. The steps in between are
    // needed so that the trigger falls on the save prompt and not on the one that is closing.
    MoveProbe(Right, centre + 0.1f * right);
    Tap(Right, Button::Trigger);
    Step(2);
    EXPECT_EQ(Points().GetTotalCount(), 3);
    EXPECT_FALSE(prompt.GetIsShown());

    // A result with nothing in it says so once, and Discard drops it.
    Points().SetDrawTempPoints(true);
    Step();
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Please adjust shader settings and try again.");
    MoveProbe(Right, centre - 0.1f * right);
    Tap(Right, Button::Trigger);
    Step(2);
    EXPECT_FALSE(Points().GetDrawTempPoints());
    EXPECT_EQ(Points().GetTotalCount(), 3);
}

TEST_F(CountingMenuTest, AHoldActsOnlyPastItsTimeWithOnePulse)
{
    Start();
    Scene().SetColor(k_green);
    PlaceAt(k_spots[0]);
    ShowTab("automatedTab");
    m_headset.hands[Right].pulses.clear();

    HoldWidget("delete_all_points", 100);
    // 100 steps of 0.01 s are one second of the two, so the bar stands at 50 of 100. Letting go
    // early must bring it back to 0, or the next hold would start half done.
    EXPECT_NEAR(WidthOf("delete_all_points_countdown"), 50, 1) << "half of two seconds";
    LetGo();
    EXPECT_EQ(WidthOf("delete_all_points_countdown"), 0);
    EXPECT_EQ(Points().GetTotalCount(), 1);

    // A reference to the headset's own list, so the sizes read further down include pulses that
    // arrive after this line.
    std::vector<int>& pulses = m_headset.hands[Right].pulses;
    pulses.clear();
    HoldWidget("delete_all_points", 199);
    LetGo();
    EXPECT_EQ(Points().GetTotalCount(), 1) << "1.99 s";
    // Aiming at a widget may give pulses of its own. The hold that falls just short measures how
    // many, so the full hold can be required to give exactly one more without assuming a number.
    const size_t pointingPulses = pulses.size();

    pulses.clear();
    HoldWidget("delete_all_points", 201);
    EXPECT_EQ(Points().GetTotalCount(), 0) << "2.01 s";
    EXPECT_EQ(WidthOf("delete_all_points_countdown"), 0);
    // The trigger stays down for another 0.3 s after the deletion. A second action or a second
    // pulse from the same hold would show in the count after LetGo().
    Step(30, 0.01f);
    LetGo();
    EXPECT_EQ(pulses.size(), pointingPulses + 1) << "once, with one pulse";

    // A held start counts the ball of the volume, and the save prompt asks about its points.
    Scene().SetColor(k_green);
    ASSERT_TRUE(Find("run_tiled")->IsEnabled());
    HoldWidget("run_tiled", 101);
    LetGo();
    EXPECT_TRUE(StepUntil([&] { return Points().GetDrawTempPoints(); }));
    Step(2);
    EXPECT_TRUE(GetCore().GetConfirmationPrompt()->GetIsShown());
}

TEST_F(CountingMenuTest, TheStrideSliderAndTheRegionCountFollowTheSession)
{
    Start();
    // Spreads 40 points over a grid without duplicates: x runs from -3 to 3 and y from -3 to 2.
    // The casts come after the whole-number division, so i = 39 gives (1, 2, 0).
    for (int i = 0; i < 40; ++i)
        Points().InsertPoint(glm::vec3(float(i % 7) - 3, float(i / 7) - 3, float(i % 3)), k_green);
    ShowTab("proofreadTab");
    EXPECT_FALSE(Find("start_proofread")->IsEnabled()) << "before regions exist";
    SeeWith(Right).Save("counting_menu_proofread");
    HoldWidget("calculate_subregions", 101);
    LetGo();
    CountProofreader& proofreader = *Volume().GetCountProofreader();
    ASSERT_TRUE(proofreader.HasRegions());
    const int maxStride = proofreader.GetMaxStride();
    auto& slider = *dynamic_cast<Slider*>(Find("proofread_stride_slider"));
    // The slider needs a range even when there is one stride only, so its maximum is at least 1.
    // With a largest stride of 4 it runs from 0 to 3.
    EXPECT_EQ(slider.GetMax(), float(std::max(1, maxStride - 1)));
    EXPECT_EQ(TextOf("region_count_Label"), ZR::Format("%d of %d regions", CountingRules::GetRegionCount(maxStride),
                                                       CountingRules::GetRegionCount(maxStride)));
    // The slider runs against the stride: 0 asks for the largest stride, and so for the fewest
    // regions. maxStride lies one past the slider's end and is clamped to it, which gives stride
    // 1, the pass through each region.
    Post({.action = "set_proofread_stride", .value0 = 0});
    EXPECT_EQ(proofreader.GetStride(), std::max(1, maxStride));
    Post({.action = "set_proofread_stride", .value0 = std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(proofreader.GetStride(), std::max(1, maxStride)) << "not a number changes nothing";
    Post({.action = "set_proofread_stride", .value0 = float(maxStride)});
    EXPECT_EQ(proofreader.GetStride(), 1);

    ASSERT_TRUE(Find("start_proofread")->IsEnabled());
    HoldWidget("start_proofread", 101);
    LetGo();
    ASSERT_EQ(Points().GetState(), CountingPointManager::Proofreading);
    EXPECT_TRUE(Find("save_session")->IsEnabled());
    // The same action that changed the stride before must have no effect once proofreading has
    // begun.
    Post({.action = "set_proofread_stride", .value0 = 0});
    EXPECT_EQ(proofreader.GetStride(), 1) << "a session keeps its stride";

    // "Next Region" from the radial menu, past the last one.
    bool finished = false;
    for (int i = 0; i < 200 && !finished; ++i)
    {
        // One round chooses the item on the +x side and then brings the hand back, so it doesn't
        // drift away over many rounds. The limit of 200 ends the loop if the message is never
        // shown, and the check after it then fails.
        Press(Right, Button::Touchpad);
        MoveProbe(Right, GetProbe(Right) + glm::vec3(0.1f, 0, 0));
        Release(Right, Button::Touchpad);
        MoveProbe(Right, GetProbe(Right) - glm::vec3(0.1f, 0, 0));
        finished = GetCore().GetHUD()->GetShownText() == "Finished! Use menu to save.";
    }
    EXPECT_TRUE(finished);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // The renderer's lists are emptied first, so that the 960 vertices counted below come from
    // this one update of the confetti. No time passes in it.
    renderer.Reset(false);
    GetCore().GetConfettiManager()->Update(0);
    EXPECT_EQ(renderer.GetLists().vertices.size(), 48 * 20u) << "the end of the pass is celebrated";
    HoldWidget("save_session", 101);
    LetGo();
    EXPECT_EQ(Points().GetState(), CountingPointManager::Counting);

    // An export of the counts carries the session's results ahead of the points.
    const Counts::ProofSession session = proofreader.GetSession();
    ASSERT_GT(session.totalTime, 0);
    const fs::path counts = fs::path(getenv("HOME")) / "counts.json";
    ASSERT_TRUE(Points().DumpJSON(counts, Volume().GetProjectFile().GetCoordinateFrame()));
    EXPECT_EQ(std::system(ZR::Format(REFERENCE_COMMAND " counts %s %d %d %d", counts.c_str(), session.regionsProofed,
                                     session.regionCount, Points().GetTotalCount())
                              .c_str()),
              0);
}

TEST_F(CountingMenuTest, ChannelsAndKernelComeFromTheProjectAndTheSettings)
{
    TestVolume volume;
    // RG8 gives the project two channels, so the valid choices are 0 and 1. The voxels are longer
    // in z than in x and y, which shows whether the kernel's unit takes z in.
    volume.type = Raster::RG8;
    volume.voxelSize = {0.5f, 0.5f, 1};
    Start(volume);
    ConfigManager::SetIntVariable("autoCountChn", 3);
    ConfigManager::SetFloatVariable("autoCountKernel", 0);
    // The settings were changed behind the menu's back after it was built. Marking the toolbar
    // dirty and stepping makes it take the new values before the tab is shown.
    GetCore().GetMenuStateMachine()->SetToolbarDirty(true);
    Step();
    ShowTab("automatedTab");
    const auto& channels = *dynamic_cast<RadioButton*>(Find("auto_channel_radio_button"));
    EXPECT_EQ(channels.GetChildCount(), 2);
    EXPECT_EQ(channels.GetSelected(), 1) << "a stored channel beyond the project's is its last";
    // The kernel's unit is the diagonal of a voxel in x and y: the root of 0.25 + 0.25, about
    // 0.707. With z it would be about 1.22. The stored 0 is below one voxel, so the menu shows 1
    // and writes 0.707 back to the setting.
    const float diagonal = glm::length(glm::vec2(0.5f));
    EXPECT_EQ(TextOf("kernel_value"), "1");
    EXPECT_NEAR(ConfigManager::GetFloatVariable("autoCountKernel"), diagonal, 1e-6);

    ConfigManager::SetFloatVariable("autoCountKernel", 1000 * diagonal);
    // Leaving the tab and coming back makes it read the setting again. 1000 diagonals are beyond
    // the range and show as its end, 60.
    ShowTab("manualTab");
    ShowTab("automatedTab");
    EXPECT_EQ(TextOf("kernel_value"), "60");
    Post({.action = "set_kernel_size", .value0 = std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(TextOf("kernel_value"), "60");
    // "1x" starts with a valid digit and "7" is a number out of range, so both the form and the
    // range of an argument are tested. The setting still holds the 3 from the start: the menu
    // showed the last channel without storing it.
    Post({.action = "select_count_chn", .argument = "1x"});
    Post({.action = "select_count_chn", .argument = "7"});
    EXPECT_EQ(ConfigManager::GetIntVariable("autoCountChn"), 3) << "bad channels change nothing";
    Post({.action = "select_count_chn", .argument = "0"});
    EXPECT_EQ(ConfigManager::GetIntVariable("autoCountChn"), 0);
    Post({.action = "no_such_action", .argument = "?"});
    Post({.action = "select_count_color", .argument = "-1"});
    EXPECT_EQ(Scene().GetColorIndex(), 0);
    Post({.action = "select_count_color", .argument = "5"});
    EXPECT_EQ(Scene().GetColorIndex(), 5);
}

TEST_F(CountingMenuTest, AChangeInOneHandsMenuShowsInTheOthersAtItsNextUpdate)
{
    Start();
    GetCore().GetMenuStateMachine()->SelectTool(false, "CountingTool");
    Step();
    Points().SetShowCount(true);
    Step(2);
    // The left hand's widget is looked up below the left half of the menu, because the same name
    // also occurs in the right half. The pointer is kept over the change on purpose: the existing
    // checkbox must be updated.
    GUIActor* leftBox = Find("UserContentLeft")->FindActor("show_counting_points_checkbox");
    ASSERT_TRUE(leftBox);
    EXPECT_TRUE(leftBox->GetChecked());

    // Sent to the right hand's menu only. The left one learns of it through the shared point
    // manager, whose second dirty flag must be down again once the left menu has caught up.
    Post({.action = "show_counting_points", .checked = false});
    EXPECT_FALSE(Points().GetShowCount());
    Step();
    EXPECT_FALSE(leftBox->GetChecked()) << "the left menu has caught up";
    EXPECT_FALSE(Points().GetAreMenusDirty().second);
}

TEST_F(CountingMenuTest, EveryTabInBothSizesAndEachRadialMenuFitsItsTexts)
{
    Start({.type = Raster::RG8});
    for (const char* size : {"", "-minimised"})
    {
        for (const char* tab : {"manualTab", "automatedTab", "proofreadTab"})
        {
            ShowTab(tab);
            ExpectViewFits(DisplayView::ToolMenu, std::string("counting-") + tab + size);
        }
        // Changes the menu's size and gives it 90 steps to settle. It is posted after each of the
        // two passes, so the first pass sees the full size, the second the small one, and the
        // radial menus below are checked with the menu back at its first size.
        GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{.action = "minmax"}, 4);
        Step(90);
    }

    MoveProbe(Right, GetHead() + glm::vec3(0.1f, 0.35f, -0.3f));
    Tap(Right, Button::Touchpad);
    ExpectViewFits(DisplayView::RightRadial, "counting-radial");
    Tap(Right, Button::Touchpad);
    // The state is set directly, without regions or a session, because only the radial menu's
    // texts for proofreading are wanted. The next tap must come after it, since the items are
    // filled in when the menu opens.
    Points().SetState(CountingPointManager::Proofreading);
    Tap(Right, Button::Touchpad);
    ExpectViewFits(DisplayView::RightRadial, "counting-radial-proofreading");
    Tap(Right, Button::Touchpad);
}

namespace
{
class RemoteCounting : public WithPeer<ToolTest>
{
protected:
    void SetUp() override
    {
        // VR is entered before the peer is set up, so the viewer's headset is already running when
        // the second user joins.
        m_headset.eyeSize = glm::ivec2(600);
        EnterVR();
        WithPeer::SetUp();
    }

    void SetPeerTools(const std::string& left, const std::string& right)
    {
        // Returns once the viewer's own copy of the world state shows the peer's new right-hand
        // tool. Without the wait a picture could still show the old tools. Both names go out in
        // one call, but only the right one is waited for.
        m_peer.UpdateToolNames(left, right);
        const auto& buffer = GetCore().GetWorldState()->m_buffer;
        ASSERT_TRUE(Until(
            [&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == right; }));
    }
};
} // namespace

TEST_F(RemoteCounting, AnotherUsersCountingAndLabelToolsAreDrawnWithABlankScreen)
{
    m_peer.UpdateHandleTransforms(glm::translate(glm::mat4(1), {-0.1f, -1.2f, 1.4f}),
                                  glm::translate(glm::mat4(1), {0.1f, -1.2f, 1.4f}));
    // Unknown tool names give the picture to compare with: the hands are at the same places and
    // nothing else differs, so the pixels that change afterwards belong to the two tools.
    SetPeerTools("a tool of a later version", "a tool of a later version");
    LookAt({0, -1.2f, 1.4f});
    const Picture without = SeeWith(Left);
    SetPeerTools("LabelTool", "CountingTool");
    const Picture with = SeeWith(Left);
    with.Save("counting_remote");
    EXPECT_GT(with.CountDifferent(without), 300);
}

TEST_F(RemoteCounting, PointsLabelsAndTheCursorReachTheOtherUser)
{
    // Until the session holds the volume's placement, a point would be placed under the one it hands out meanwhile.
    ASSERT_NO_FATAL_FAILURE(OpenForBoth({}));
    VoxelProject& volume = Volume();
    volume.GetProjectFile().CreateLabel("default", "Nucleus");
    // The label is created in the project file first, and the manager is then given the database,
    // so that the tool has "Nucleus" to place later on.
    volume.GetLabelManager()->InjectDB(volume.GetProjectFile().GetDBAccessor());
    GetCore().GetMenuStateMachine()->SelectTool(true, "CountingTool");
    Step();
    // The peer's view of the world. What is checked against it has travelled through the session,
    // unlike the values read from the volume itself.
    const StateSync::StateBuffer& seen = m_peerWorld.m_buffer;
    const int slot = Own().GetUserId();

    // The cursor at the tip is drawn for the other user too.
    const glm::vec3 spot(0.05f, 0, 1.2f);
    MoveProbe(Right, spot);
    EXPECT_TRUE(Until([&] { return !seen.GetSlot(StateSync::Sections::UserGeometry).at(slot).empty(); }));

    Tap(Right, Button::Trigger);
    // The peer's list and the own manager are waited for separately, since neither has to change
    // in the same round as the other. Exactly one point must arrive, so a point sent twice would
    // fail.
    ASSERT_TRUE(Until([&] { return seen.GetSlot(StateSync::Sections::CountingPoints).size() == 1; }));
    EXPECT_TRUE(Until([&] { return volume.GetCountingPointManager()->GetTotalCount() == 1; }));
    const Records::ColorPoint point = seen.GetSlot(StateSync::Sections::CountingPoints).front();
    EXPECT_TRUE(IsAt(point.position, volume.GetTransformation()->WorldToLocal(spot), 1e-4f));

    GetCore().GetMenuStateMachine()->SelectTool(true, "LabelTool");
    Step();
    const glm::vec3 there(-0.1f, 0.05f, 1.25f);
    MoveProbe(Right, there);
    Tap(Right, Button::Trigger);
    ASSERT_TRUE(Until([&] { return seen.GetSlot(StateSync::Sections::Labels).size() == 1; }));
    const Records::PlacedLabelInfo label = seen.GetSlot(StateSync::Sections::Labels).front();
    EXPECT_EQ(label.text, "Nucleus");
    EXPECT_TRUE(IsAt(label.position, volume.GetTransformation()->WorldToLocal(there), 1e-4f));

    // A move goes on while the session hands the labels back, and the other user sees where it ended.
    const LabelToolLogic& labelTool =
        *Tools().GetToolFactory().FindTool("LabelTool", true)->GetComponent<LabelToolLogic>();
    // The probe is still on the label just placed, so this press takes hold of it instead of
    // placing another.
    Press(Right, Button::Trigger);
    ASSERT_TRUE(labelTool.IsMoving());
    glm::vec3 tip = there;
    for (int frame = 0; frame < 40; ++frame)
    {
        // Forty frames of 0.004 carry the label 0.16 along x, from -0.1 to 0.06. The wait in each
        // frame is true on its fourth call, which lets a few rounds of the session pass in mid
        // move; the labels that come back must not end the hold.
        tip.x += 0.004f;
        MoveProbe(Right, tip);
        int waited = 0;
        Until([&] { return ++waited > 3; });
        ASSERT_TRUE(labelTool.IsMoving()) << "frame " << frame;
    }
    Release(Right, Button::Trigger);
    const glm::vec3 end = volume.GetTransformation()->WorldToLocal(tip);
    EXPECT_TRUE(Until([&] {
        // The list is fetched anew at each poll because it changes while waiting. Size and place
        // are tested together: a move that left a copy behind would show two labels.
        const auto& labels = seen.GetSlot(StateSync::Sections::Labels);
        return labels.size() == 1 && IsAt(labels.front().position, end, 1e-4f);
    }));
    EXPECT_EQ(volume.GetLabelManager()->GetPlacedLabels().size(), 1u);
}
