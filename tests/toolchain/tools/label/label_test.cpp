/*
 * Drives the label tool with scripted hands and checks what reaches the label manager, the
 * preview, the settings and the stored project. Start() opens a volume, gives its project three
 * texts and selects the tool in the right hand. After that the tests move the tip, press buttons
 * or circle the thumb, and read the result through Labels() and Logic(). Label positions are kept
 * in the volume's local coordinates, so they go through ToWorld() before they are compared with
 * the tip.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/labelmanager/labelmanager.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/label/labeltoollogic.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguianchors.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

namespace
{
// The two spots are about 0.32 apart, far enough that a press at one does not grab a label at the
// other. The tests count on this when they place a second label.
constexpr glm::vec3 k_here(-0.15f, 0, 1.2f), k_there(0.15f, 0.05f, 1.3f);

// Cases written with TEST_P run once for each runtime and pass GetParam() to Start(). Those
// written with TEST_F have no parameter, so they must not call GetParam() and take the default of
// Start().
class LabelTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        Open({.voxelSize = {0.5f, 1, 2}});
        // The texts go into the project before the manager is handed the database and before the
        // tool is selected, so the tool starts out with texts to place.
        for (const char* text : {"Nucleus", "Axon", "Soma"})
            Volume().GetProjectFile().CreateLabel("default", text);
        Labels().InjectDB(Volume().GetProjectFile().GetDBAccessor());
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "LabelTool");
        Step();
    }

    LabelManager& Labels() { return *Volume().GetLabelManager(); }
    LabelToolLogic& Logic()
    {
        return *Tools().GetToolFactory().FindTool("LabelTool", true)->GetComponent<LabelToolLogic>();
    }
    glm::vec3 ToWorld(glm::vec3 local) { return Volume().GetTransformation()->LocalToWorld(local); }

    void PlaceAt(glm::vec3 spot)
    {
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    /// Chooses a radial item by moving the tip towards it.
    /// The thumb goes round the rim by that many radians, in steps of a quarter, and leaves the pad.
    void Circle(float radians)
    {
        // A turn of 2.1 gives int(8.4) = 8 steps, so the thumb visits nine places from 0 to 2.0
        // radians. The rest below a quarter is dropped, and copysign() gives the angle the
        // direction of the turn.
        const int steps = int(std::abs(radians) / 0.25f);
        for (int i = 0; i <= steps; ++i)
        {
            const float angle = std::copysign(0.25f * float(i), radians);
            MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
        }
        MoveStick(Right, {0, 0});
        Step(60);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, LabelTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(LabelTest, TheDialStepsTheTextsAndPassingFromTheLastDetentToTheFirstStepsBack)
{
    Start(GetParam());
    ASSERT_EQ(Logic().GetTextIndex(), 0);
    // The dial starts on its last detent, so the first step up reaches the first detent, which counts as a step down.
    const LabelManager& labels = Labels();
    // The manager is asked for the neighbours, so the wrap from the first text back to the last is
    // not written down here. The whole path is back from 0, up to 0, up once more, and down to 0.
    int expected = labels.GetPreviousLabelIndex(0);
    Circle(2.1f);
    EXPECT_EQ(Logic().GetTextIndex(), expected);
    for (const float turn : {2.1f, 2.1f, -2.1f})
    {
        expected = turn > 0 ? labels.GetNextLabelIndex(expected) : labels.GetPreviousLabelIndex(expected);
        Circle(turn);
        EXPECT_EQ(Logic().GetTextIndex(), expected) << turn;
    }
    EXPECT_EQ(expected, 0) << "back, up twice and down again: the first text";
}

TEST_F(LabelTest, LabelsArePlacedMovedSizedDeletedAndStored)
{
    m_headset.eyeSize = glm::ivec2(800);
    Start();
    // Labels store their size divided by the zoom, so a new one looks equally large however the
    // volume is scaled. At a zoom of 2 the first size, 3 steps of 0.00025, would be stored as
    // 0.000375.
    const float zoom = Volume().GetTransformation()->GetScale() / Volume().GetTransformation()->GetFitScale();
    PlaceAt(k_here);
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 1u);
    EXPECT_NEAR(glm::distance(ToWorld(Labels().GetPlacedLabels()[0].position), GetProbe(Right)), 0, 1e-4);
    EXPECT_NEAR(Labels().GetPlacedLabels()[0].scale, 0.00075f / zoom, 1e-9);

    // The preview follows the tip where no label is.
    MoveProbe(Right, k_there);
    MoveHead(k_there + glm::vec3(-0.1f, -0.35f, 0.1f));
    LookAt(k_there);
    const Picture preview = SeeWith(Left);
    preview.Save("label_preview");
    // The second picture is taken from the same place with another tool in the hand, so the
    // preview is missing from it and shows up in the difference.
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    EXPECT_GT(preview.CountDifferent(SeeWith(Left), 30), 100) << "the preview of the current text at the tip";
    GetCore().GetMenuStateMachine()->SelectTool(true, "LabelTool");
    MoveHead({0, -1.5f, 1.5f});
    LookAt({0, 0, 1.2f});

    // A press on the label and a release elsewhere moves it.
    MoveProbe(Right, k_here);
    // Press and release are sent apart, unlike the Tap() in PlaceAt(), so that the move can be
    // seen in progress.
    Press(Right, Button::Trigger);
    EXPECT_TRUE(Logic().IsMoving());
    MoveProbe(Right, k_there);
    Release(Right, Button::Trigger);
    EXPECT_FALSE(Logic().IsMoving());
    // The release that ends a move places nothing, so the count stays at one.
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 1u);
    EXPECT_NEAR(glm::distance(ToWorld(Labels().GetPlacedLabels()[0].position), GetProbe(Right)), 0, 1e-4);

    // The radial menu sizes the next label: one step up, to 4 steps of 0.00025.
    ChooseRadial({1, 0, 0});
    EXPECT_FLOAT_EQ(Logic().GetLabelSize(), 0.001f);
    // The first label has moved to k_there, which leaves k_here free, so the trigger places a
    // label here instead of grabbing one.
    PlaceAt(k_here);
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 2u);
    EXPECT_NEAR(Labels().GetPlacedLabels()[1].scale, 0.001f / zoom, 1e-9);
    // Kept to tell which label survives the deletion below.
    const glm::vec3 second = Labels().GetPlacedLabels()[1].position;

    // Hide and show from the radial menu.
    ConfigManager::SetBoolVariable("showLabels", true);
    // The same item switches both ways. The setting is forced on first, so this choice hides the
    // labels whatever the value was before.
    ChooseRadial({0, 0, 1});
    EXPECT_FALSE(ConfigManager::GetBoolVariable("showLabels"));
    EXPECT_EQ(Tools().GetHeldTool(true)->GetComponent<RadialMenuComponent>()->GetLabel(RadialMenuComponent::Up),
              "Show Labels");
    ChooseRadial({0, 0, 1});
    EXPECT_TRUE(ConfigManager::GetBoolVariable("showLabels"));

    // With the grip held the trigger deletes the label at the tip.
    MoveProbe(Right, k_there);
    // The grip goes down before the trigger and comes up after it, because it decides that the
    // trigger deletes instead of placing or grabbing.
    Press(Right, Button::Grip);
    Step(30);
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 1u);
    EXPECT_EQ(Labels().GetPlacedLabels()[0].position, second);

    // Writes what the running program holds, the voxel size and then one line for each label. A
    // separate command is given the project's folder and this file, and its exit status of 0 is
    // the pass.
    const fs::path file = fs::path(getenv("HOME")) / "labels.txt";
    std::ofstream out(file);
    const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize();
    out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n';
    for (const auto& label : Labels().GetPlacedLabels())
        out << label.text << ' ' << label.position.x << ' ' << label.position.y << ' ' << label.position.z << ' '
            << label.scale << '\n';
    // Closing flushes the file before the other process opens it.
    out.close();
    const fs::path folder = Volume().GetPathToProjectFile().parent_path();
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string() + " " + file.string()).c_str()), 0);
}

TEST_F(LabelTest, AMoveEndsWhereTheLabelIsWhenTheHandTakesAnotherToolOrTheLabelGoes)
{
    Start();
    PlaceAt(k_here);
    MoveProbe(Right, k_here);
    Press(Right, Button::Trigger);
    MoveProbe(Right, k_there);
    // Taken before the tool changes, since the label must stay where the tip had brought it.
    const glm::vec3 tip = GetProbe(Right);
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    Step();
    EXPECT_FALSE(Logic().IsMoving());
    // This release comes with another tool in the hand, so it neither moves the label nor adds
    // one.
    Release(Right, Button::Trigger);
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 1u);
    EXPECT_NEAR(glm::distance(ToWorld(Labels().GetPlacedLabels()[0].position), tip), 0, 1e-4);

    // A label that leaves the list in the middle of a move ends the move.
    GetCore().GetMenuStateMachine()->SelectTool(true, "LabelTool");
    MoveProbe(Right, ToWorld(Labels().GetPlacedLabels()[0].position));
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsMoving());
    // The move ends here without a release. The trigger is still down, and letting it go then
    // counts as an ordinary placing, which is why one label is left at the end.
    Labels().EraseAllLabels();
    Step();
    EXPECT_FALSE(Logic().IsMoving());
    Release(Right, Button::Trigger);
    EXPECT_EQ(Labels().GetPlacedLabels().size(), 1u) << "the release places a new label";
}

TEST_F(LabelTest, AMoveEndsWhenAnEarlierLabelGoesAndLeavesTheOthersWhereTheyAre)
{
    Start();
    // The middle one is grabbed below, so the list has a label before it and one after it.
    const glm::vec3 spots[] = {k_here, {0, -0.1f, 1.1f}, k_there};
    for (const glm::vec3& spot : spots)
        PlaceAt(spot);
    ASSERT_EQ(Labels().GetPlacedLabels().size(), 3u);
    const Records::PlacedLabelInfo last = Labels().GetPlacedLabels()[2];

    MoveProbe(Right, spots[1]);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsMoving());
    // As when another user deletes a label: the labels after it close up in the list.
    Labels().EraseLabel(Labels().GetPlacedLabels()[0]);
    // Erasing index 0 shifts the grabbed label from 1 to 0 and the last one from 2 to 1. A move
    // that held on to index 1 would now drag the last label along.
    Step();
    EXPECT_FALSE(Logic().IsMoving());
    // Away from all three spots, so that a label still tied to the hand would be seen to shift.
    MoveProbe(Right, {0.05f, 0.1f, 1.25f});
    Step();
    Release(Right, Button::Trigger);
    Step();

    const std::vector<Records::PlacedLabelInfo> labels = Labels().GetPlacedLabels();
    ASSERT_EQ(labels.size(), 3u) << "the release places a new label";
    EXPECT_NEAR(glm::distance(ToWorld(labels[0].position), spots[1]), 0, 1e-4) << "the grabbed label stays";
    EXPECT_EQ(labels[1].position, last.position) << "the next label stays";
}

TEST_F(LabelTest, TheClearButtonNeedsTwoSecondsOfHolding)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    PlaceAt(k_here);
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    SeeWith(Right);
    MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
    // Sets the hand's state directly and steps with zero time around the press and the release, so
    // that just the hundredths count towards the hold. 199 of them make 1.99 seconds and 201 make
    // 2.01, either side of the limit.
    const auto hold = [&](int hundredths) {
        PointAtWidget(Right, DisplayView::ToolMenu, "clear_labels");
        m_headset.hands[Right].pressed[Button::Trigger] = true;
        m_headset.hands[Right].trigger = 1;
        Step(1, 0);
        Step(hundredths, 0.01f);
        m_headset.hands[Right].pressed[Button::Trigger] = false;
        m_headset.hands[Right].trigger = 0;
        Step(1, 0);
    };
    hold(199);
    EXPECT_EQ(Labels().GetPlacedLabels().size(), 1u);
    // Letting go early puts the countdown back to no width.
    EXPECT_EQ(FindWidget(DisplayView::ToolMenu, "clear_labels_countdown")->FindParameter(GUIAnchorKind::Width)->value,
              0);
    hold(201);
    EXPECT_TRUE(Labels().GetPlacedLabels().empty());
}

TEST_F(LabelTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("label");
}
