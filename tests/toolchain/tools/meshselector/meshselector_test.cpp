/*
 * Plays the right hand's mesh selector through a scripted headset and checks what its laser,
 * trigger, radial menu and tag menu do to the meshes. Start stores two balls in an empty volume,
 * brings the project's changed database in, enters VR and takes up the tool, so a test calls it
 * before using the helpers that reach the tool, the manager or the store. Results are read both
 * from the loaded meshes and from the project's database, since a held slider changes the one
 * without the other. The session fixture near the end has its own set-up and a second user, who
 * selects meshes and receives their poses.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/application/sessiontest.h"
#include "support/data/testmeshes.h"
#include "toolchain/hands.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tools/meshselector/meshmover.h"
#include "toolchain/tools/meshselector/meshselectortoollogic.h"
#include "toolchain/tools/meshselector/meshselectortoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using MeshPtr = std::shared_ptr<SurfaceMesh>;
using ZR::BasicEvents::GUIAction;

// Directions for ChooseRadial, all in the plane of x and z. They fit a hand that faces along y,
// which is how Level turns it.
constexpr glm::vec3 k_towardsHide(0, 0, 1), k_towardsMask(0, 0, -1), k_towardsReset(-1, 0, 0), k_towardsClear(1, 0, 0);
// With a radius of 5 the balls span 7 to 17 and 19 to 29 along x, so they do not touch and both
// lie within the 32 units.
constexpr glm::vec3 k_ballCentre(12, 16, 16), k_otherCentre(24, 16, 8);
constexpr float k_radius = 5;

/// An empty volume of 32 units with two closed balls, "ball.obj" tagged "A" and "B" and "other.obj" untagged, held by
/// the right hand's mesh selector.
class MeshSelectorTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // The default device serves the TEST_F tests, which have no parameter: GetParam() may be
    // called from a TEST_P alone. The function returns void because ASSERT_TRUE returns from the
    // function it stands in.
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        ProjectIO::Project project = Volume().GetProjectFile();
        const std::string experiment = project.GetCurrentExperiment();
        Store().StoreGeometry("ball.obj", Ball(k_ballCentre), {255, 128, 0});
        Store().StoreGeometry("other.obj", Ball(k_otherCentre), {0, 128, 255});
        // Both tags go to "ball.obj" alone, so "other.obj" can show how a mesh without tags is
        // labelled and how the default opacity applies to it.
        for (const char* tag : {"A", "B"})
        {
            project.CreateTag(experiment, tag);
            project.AddTagToMesh(experiment, tag, "ball.obj");
        }
        // The meshes and tags were written to the project after the volume had been opened, so
        // this has to come after the last of those writes.
        Volume().ReinjectDB();
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "MeshSelectorTool");
        Step();
    }

    static MeshGeometry Ball(glm::vec3 centre)
    {
        return MeshGeometry::FromAttributes(TestMeshes::Ball(centre, k_radius, 24));
    }

    Tool& Hand() { return *Tools().GetToolFactory().FindTool("MeshSelectorTool", true); }
    MeshSelectorToolLogic& Logic() { return *Hand().GetComponent<MeshSelectorToolLogic>(); }
    MeshMover& Mover() { return *Hand().GetComponent<MeshMover>(); }
    // Built anew from the project's database on each call, so a test that reads through it sees
    // what was stored and not what the loaded mesh holds.
    MeshStore Store() { return MeshStore(Volume().GetProjectFile().GetDBAccessor()); }
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }
    MeshPtr Selected() { return Manager().GetSelectedMesh(); }
    // An empty name stands for no selection, which lets a test compare names without looking at a
    // null pointer first.
    std::string SelectedName() { return Selected() ? Selected()->GetName() : ""; }

    // From the mesh set's coordinates to the world, where the hand aims. The 1 as fourth component
    // makes the translation count.
    glm::vec3 InWorld(glm::vec3 point) { return Set().GetWorldTransform() * glm::vec4(point, 1); }

    // A pick leaves the hand pointing at its target, so this turns it back along y before a radial
    // choice is made.
    void Level()
    {
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        Step();
    }

    void OpenMenus()
    {
        Tap(Right, Button::Menu);
        Step(60);
        RunFrames();
        SeeWith(Right);
    }

    /// A slider of the right hand's menu, moved or let go.
    void MoveSlider(const std::string& tag, float percent, bool held)
    {
        // The percentage runs from 0 to 100, so 50 becomes an opacity of 0.5. A slider still held
        // posts isClick as false, and letting go posts it as true; the tool stores the opacity on
        // the latter.
        GetCore().GetEventManager()->Post(
            GUIAction{.action = "mesh_tag_opacity", .argument = tag, .value0 = percent, .isClick = !held},
            ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    // Gives each row as "number name opacity". The row for all surfaces has an empty number, so
    // its text begins with a space. The opacity label carries the tag in its own name, hence the
    // lookup by the row's "tag_name". If the list is not found the result is empty, and the
    // caller's comparison fails instead of a null pointer being followed.
    std::vector<std::string> ListedTags()
    {
        std::vector<std::string> rows;
        GUIActor* list = FindWidget(DisplayView::ToolMenu, "mesh_tags_scrollwindow");
        for (int i = 0; list && i < list->GetChildCount(); ++i)
        {
            GUIActor& row = *list->GetChild(i);
            rows.push_back(row.FindActor<Label>("tag_number")->text + " " + row.FindActor<Label>("tag_name")->text +
                           " " + row.FindActor<Label>("opacity_value_" + row.FindActor<Label>("tag_name")->text)->text);
        }
        return rows;
    }
};
} // namespace

// Runs the TEST_P tests once for each of the two runtimes. The TEST_F tests of the same fixture
// run once, with the device that Start takes by default.
INSTANTIATE_TEST_SUITE_P(Runtimes, MeshSelectorTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(MeshSelectorTest, TheTriggerSelectsWhatTheLaserMeetsAndTheLabelShowsItsNameAndTags)
{
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    PickAtPoint(InWorld(k_ballCentre));
    ASSERT_EQ(SelectedName(), "ball.obj");
    EXPECT_TRUE(Selected()->IsHighlighted());
    ASSERT_TRUE(Manager().GetLabelTexture());
    // The size with a name and two tags, kept to compare with the label of the untagged ball
    // further down.
    const glm::ivec2 named = Manager().GetLabelSize();
    // The label lies beside the controller, held low before the eyes.
    const glm::vec3 aim = m_headset.hands[Right].position;
    LookAt({0.05f, -1.3f, 1.2f});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.8f});
    MoveProbe(Right, {0.0f, -1.3f, 1.2f});
    // Each runtime saves under its own name, so the second run does not overwrite the picture of
    // the first.
    SeeWith(Left).Save(GetParam() == VRSelector::Oculus ? "meshselector_label_stick" : "meshselector_label_wand");
    // The position alone is put back. The orientation may stay as it is, since PickAtPoint aims
    // the hand at its next target.
    m_headset.hands[Right].position = aim;

    PickAtPoint(InWorld(k_otherCentre));
    EXPECT_EQ(SelectedName(), "other.obj");
    EXPECT_LT(Manager().GetLabelSize().y, named.y) << "without tags the label has only the name";
    PickAtPoint(InWorld(k_otherCentre));
    EXPECT_EQ(SelectedName(), "") << "the selected mesh again clears the selection";
    PickAtPoint(InWorld(k_ballCentre));
    // This point is 12 units from the centre and so 7 beyond the ball's surface.
    PickAtPoint(InWorld(k_ballCentre + glm::vec3(0, 0, 12)));
    EXPECT_EQ(SelectedName(), "") << "empty space clears it";
}

TEST_P(MeshSelectorTest, AHeldTriggerDragsTheMeshWithTheHandAndStoresEachPose)
{
    Start(GetParam());
    AimAtPoint(InWorld(k_ballCentre));
    Press(Right, Button::Trigger);
    ASSERT_EQ(SelectedName(), "ball.obj");
    const MeshPtr ball = Selected();
    // These 20 steps stay below the half second that starts a drag; the 15 further down take the
    // same press past it.
    Step(20);
    EXPECT_EQ(Mover().GetTarget(), MeshMover::Target::None) << "no drag before half a second";
    // Taken before the drag begins, as the M from which the expected pose is worked out at the
    // end.
    const glm::mat4 before = ball->GetTransform();
    Step(15);
    ASSERT_EQ(Mover().GetTarget(), MeshMover::Target::Main);
    EXPECT_EQ(ball->GetTransform(), before) << "a hand that does not move moves nothing";

    // The hand's pose has to be read after the drag has begun and before the hand moves, for the
    // mesh follows the motion from this pose onwards.
    const glm::mat4 start = Hands::GetWorldPose(GetCore(), *Hand().GetController());
    m_headset.hands[Right].position += glm::vec3(0.05f, 0.02f, 0.1f);
    // Multiplied from the left, the turn of 0.4 radians is about the z axis of the tracked space
    // and not about the hand's own axis.
    m_headset.hands[Right].orientation =
        glm::mat3(glm::rotate(glm::mat4(1), 0.4f, glm::vec3(0, 0, 1))) * m_headset.hands[Right].orientation;
    Step(3);
    // Read while the trigger is still down, so it is the last pose the drag followed before the
    // release.
    const glm::mat4 end = Hands::GetWorldPose(GetCore(), *Hand().GetController());
    Release(Right, Button::Trigger);
    EXPECT_EQ(Mover().GetTarget(), MeshMover::Target::None);

    // In the project's frame the mesh went where the hand took it: P S M' B = (hand motion) P S M B.
    const ITransformation& placement = *Volume().GetTransformation();
    // P is the volume's placement and S the mesh set's transform. The hand's motion in the world
    // is end * inverse(start); between inverse(P) and P it becomes a motion in the project's
    // frame, and between inverse(S) and S one in the frame of the mesh's own transform M. The base
    // matrix B stands at the right end of both sides and drops out, so it does not appear below.
    const glm::mat4 toLocal = glm::inverse(placement.GetTransform());
    const glm::mat4 motion = toLocal * end * glm::inverse(start) * placement.GetTransform();
    const glm::mat4 expected = glm::inverse(Set().GetTransform()) * motion * Set().GetTransform() * before;
    const glm::mat4 stored = Store().GetTransform("ball.obj");
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            // The tolerance grows with the volume's 32 units, because the translation's entries
            // are of that size while the rotation's stay within 1. The failure text joins the two
            // indices, so "31" means column 3, row 1.
            EXPECT_NEAR(stored[column][row], expected[column][row], 1e-5f * 32) << column << row;
            // Exact on purpose: the stored pose has to be the one the mesh shows, without a
            // rounding in between.
            EXPECT_EQ(stored[column][row], ball->GetTransform()[column][row]);
        }
}

TEST_F(MeshSelectorTest, ReleasingEndsTheDragEvenWhenNothingIsSelectedByThen)
{
    Start();
    AimAtPoint(InWorld(k_ballCentre));
    Press(Right, Button::Trigger);
    // Forty steps are more than the 35 after which the test above finds a drag running.
    Step(40);
    ASSERT_EQ(Mover().GetTarget(), MeshMover::Target::Main);
    // The selection goes while the mesh is being dragged, so the release below has to end the drag
    // without a selected mesh to go by.
    Manager().SetSelectedMesh(nullptr);
    Release(Right, Button::Trigger);
    EXPECT_EQ(Mover().GetTarget(), MeshMover::Target::None);

    // A later selection does not jump to where the old grab began.
    PickAtPoint(InWorld(k_otherCentre));
    const glm::mat4 other = Selected()->GetTransform();
    m_headset.hands[Right].position += glm::vec3(0.1f, 0, 0);
    Step(5);
    EXPECT_EQ(Selected()->GetTransform(), other);

    // A drag whose release never reaches the tool ends once the trigger is up.
    Mover().StartGrab(Hand().GetController());
    // The grab was started by a direct call with the trigger up. It still has a target because
    // "other.obj" is selected from the pick above.
    ASSERT_EQ(Mover().GetTarget(), MeshMover::Target::Main);
    Step();
    EXPECT_EQ(Mover().GetTarget(), MeshMover::Target::None);
}

TEST_F(MeshSelectorTest, HideClearAndResetActOnTheSelectionAndTheMeshes)
{
    Start();
    PickAtPoint(InWorld(k_ballCentre));
    Level();
    ChooseRadial(k_towardsHide);
    EXPECT_FALSE(Set().FindMesh("ball.obj")->IsVisible());
    // Hiding takes the mesh out of the selection too, whereas clearing, tested next, leaves the
    // mesh visible.
    EXPECT_EQ(SelectedName(), "");

    PickAtPoint(InWorld(k_otherCentre));
    Level();
    ChooseRadial(k_towardsClear);
    EXPECT_EQ(SelectedName(), "");
    EXPECT_TRUE(Set().FindMesh("other.obj")->IsVisible());

    // No Level is needed here, since the hand has not aimed at anything since the last one.
    ChooseRadial(k_towardsReset);
    RunFrames(2);
    EXPECT_TRUE(Set().FindMesh("ball.obj")->IsVisible());
}

TEST_F(MeshSelectorTest, CreateMaskFillsTheInsideOfTheBallWhereItIsShownAlsoAfterItMoved)
{
    Start();
    // Moves the ball's centre from (12, 16, 16) to (9, 18, 11). It then spans 4 to 14, 13 to 23
    // and 6 to 16, still wholly inside the volume, so no part of the mask is cut off.
    const glm::vec3 shift(-3, 2, -5);
    for (const bool moved : {false, true})
    {
        SCOPED_TRACE(moved);
        MeshPtr ball = Set().FindMesh("ball.obj");
        const glm::mat4 transform = moved ? glm::translate(glm::mat4(1), shift) : glm::mat4(1);
        ball->SetTransform(transform);
        Step();
        // Aiming at the shifted centre also shows that picking goes by the mesh's current
        // transform.
        PickAtPoint(InWorld(k_ballCentre + (moved ? shift : glm::vec3(0))));
        ASSERT_EQ(SelectedName(), "ball.obj");
        Level();
        if (!moved)
            ChooseRadial(k_towardsMask);
        else
        {
            // The work holds the mesh's picking structure, even once the mesh has gone at once.
            Logic().CreateMask();
            // Checked before any step is taken, so the work is known to be under way when the mesh
            // is taken from it. Selection, set and this test's own pointer then let go of the mesh
            // in turn.
            ASSERT_TRUE(Volume().GetROIManager()->GetHasRunningTasks());
            Manager().SetSelectedMesh(nullptr);
            Set().RemoveMesh("ball.obj");
            ball.reset();
        }
        ASSERT_TRUE(StepUntil([&] { return !Volume().GetROIManager()->GetHasRunningTasks(); }));

        const Raster mask = Volume().GetDVR().lock()->GetMaskTexture().DownloadLabels();
        // Takes a voxel's index to the mesh's own coordinates: the lower corner of the volume's
        // bounds is added, then the set's, mesh's and base transforms are undone. It uses the
        // local transform because in the second round the mesh no longer exists.
        const glm::mat4 voxelToMesh = glm::inverse(Set().GetTransform() * transform * Set().GetBaseMatrix()) *
                                      glm::translate(glm::mat4(1), Volume().GetTransformation()->GetBounds().first);
        int inside = 0, wrong = 0;
        for (int z = 0; z < 32; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                {
                    const glm::vec3 mesh = voxelToMesh * glm::vec4(x, y, z, 1);
                    // Signed distance from the ball's surface, negative inside. A voxel 4.4 from
                    // the centre gives -0.6 and has to be marked; one at 5.6 gives 0.6 and must
                    // not be.
                    const float depth = glm::distance(mesh, k_ballCentre) - k_radius;
                    const bool marked = mask.Row<uint16_t>(y, z)[x] != 0;
                    inside += marked;
                    // Voxels within half a unit of the surface may fall either way, as one at 5.3
                    // from the centre does, and are not counted as wrong.
                    wrong += std::abs(depth) > 0.5f && marked != (depth < 0);
                }
        EXPECT_EQ(wrong, 0);
        // A ball of radius 5 holds about 524 unit voxels and some 382 of them lie deeper than half
        // a unit, so 300 is a cautious lower limit. It shows that the ball was really met by the
        // loop.
        EXPECT_GT(inside, 300);
        // Without this the second round's pick would meet the mesh already selected, and picking
        // it again clears the selection.
        Manager().SetSelectedMesh(nullptr);
    }
}

TEST_F(MeshSelectorTest, TagSlidersSetOpacitiesLiveAndStoreThemOnRelease)
{
    Start();
    // With false as the last argument the opacity is set in the manager but not stored: the store
    // still gives 1 for "A" further down.
    Manager().SetTagOpacity("A", 0.2f, false);
    Manager().SetTagOpacity("B", 0.8f, false);
    Manager().SetMenuRefreshFlags({true, true});
    OpenMenus();
    EXPECT_THAT(ListedTags(), testing::ElementsAre(" <b>All Surfaces</b> 100%", "(1/3) A 20%", "(2/3) B 80%"));
    ExpectViewFits(DisplayView::ToolMenu, "meshselector-menu");

    // Highest or lowest of the tags, and the default's share in it.
    const MeshPtr ball = Set().FindMesh("ball.obj"), other = Set().FindMesh("other.obj");
    // Posts the choice as the menu would, with the number as text: 1 takes the highest opacity, 0
    // the lowest.
    const auto choose = [&](int choice) {
        GetCore().GetEventManager()->Post(GUIAction{.action = "opacity_precedence", .argument = std::to_string(choice)},
                                          ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    };
    choose(1);
    EXPECT_TRUE(ConfigManager::GetBoolVariable("useHighestMeshTagOpacity"));
    // The ball has 0.2 from "A" and 0.8 from "B", and the default of 1 takes part as well, so the
    // highest is 1.
    EXPECT_FLOAT_EQ(Manager().GetMeshOpacity(ball), 1.0f);
    choose(0);
    EXPECT_FLOAT_EQ(Manager().GetMeshOpacity(ball), 0.2f);
    MoveSlider("<b>All Surfaces</b>", 50, false);
    // "other.obj" has no tags, so the default alone decides its opacity.
    EXPECT_FLOAT_EQ(Manager().GetMeshOpacity(other), 0.5f);
    Manager().SetTagOpacity("A", 1, false);
    choose(1);
    EXPECT_FLOAT_EQ(Manager().GetMeshOpacity(ball), 1.0f);
    Manager().SetTagOpacity("A", 0.2f, false);
    // Now the highest of 0.2, 0.8 and the default of 0.5, which makes "B" decide.
    EXPECT_FLOAT_EQ(Manager().GetMeshOpacity(ball), 0.8f);

    // While held, the change is shown but not stored, and only its row is left.
    MoveSlider("A", 40, true);
    EXPECT_FLOAT_EQ(Manager().GetTagOpacities().at("A"), 0.4f);
    EXPECT_FLOAT_EQ(Store().GetTagOpacity("A"), 1.0f) << "nothing stored yet";
    int shownRows = 0;
    // The list found here is used again after the slider is let go, when the two hidden rows have
    // to be back.
    GUIActor* list = FindWidget(DisplayView::ToolMenu, "mesh_tags_scrollwindow");
    for (int i = 0; i < list->GetChildCount(); ++i)
        shownRows += list->GetChild(i)->IsVisible();
    EXPECT_EQ(shownRows, 1);
    MoveSlider("A", 30, false);
    EXPECT_FLOAT_EQ(Store().GetTagOpacity("A"), 0.3f);
    shownRows = 0;
    for (int i = 0; i < list->GetChildCount(); ++i)
        shownRows += list->GetChild(i)->IsVisible();
    EXPECT_EQ(shownRows, 3);
    // The open menu of the right hand has taken up its refresh and cleared the first flag. The
    // second stays set until the left hand's menu takes it up.
    EXPECT_EQ(Manager().GetMenuRefreshFlags(), (std::array<bool, 2>{false, true})) << "the left hand's menu follows";
}

TEST_F(MeshSelectorTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    Start();
    ExpectMenuAndRadialFit("meshselector");
}

namespace
{
/// The volume with its balls, open in a session with one more user.
class MeshSelectorSession : public WithPeer<MeshSelectorTest>
{
protected:
    // Unlike Start, this stores a single untagged ball and takes up no tool, so a test that needs
    // the selector chooses it itself. The ball is in the project before the session is set up.
    void SetUp() override
    {
        m_headset.eyeSize = glm::ivec2(400);
        EnterVR();
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        Store().StoreGeometry("ball.obj", Ball(k_ballCentre), {255, 128, 0});
        WithPeer::SetUp();
        ASSERT_TRUE(Until([&] { return Set().FindMesh("ball.obj") && Set().GetMeshes().empty(); }));
    }
};
} // namespace

TEST_F(MeshSelectorSession, AnotherUsersSelectorShowsTheLabelOfTheMeshTheySelected)
{
    m_peer.UpdateSelectedMesh("ball.obj");
    ASSERT_TRUE(Until([&] { return SelectedName() == "ball.obj"; }));
    EXPECT_TRUE(Manager().GetLabelTexture() == nullptr) << "nothing has rendered a label yet";

    // The other user's right hand is just before the eyes, first with another tool and then with the selector.
    m_peer.UpdateHandleTransforms(glm::mat4(1), glm::translate(glm::mat4(1), {0, -1.2f, 1.4f}));
    const auto& buffer = GetCore().GetWorldState()->m_buffer;
    // Puts a tool in the other user's right hand and waits until this application's copy of the
    // session has it; the frames that follow then draw the hand with that tool.
    const auto hold = [&](const std::string& tool) {
        m_peer.UpdateToolNames("transformTool", tool);
        ASSERT_TRUE(
            Until([&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == tool; }));
        RunFrames(2);
    };
    LookAt({0.1f, -1.2f, 1.4f});
    hold("transformTool");
    const Picture without = SeeWith(Left);
    // Neither the eyes nor the other user's hands have moved since the first picture, so what
    // differs between the two is due to the tool.
    hold("MeshSelectorTool");
    const Picture with = SeeWith(Left);
    with.Save("meshselector_peer_label");
    EXPECT_TRUE(Manager().GetLabelTexture());
    EXPECT_GT(with.CountDifferent(without), 200) << "no label at the other user's hand";
}

TEST_F(MeshSelectorSession, TheOtherUserReceivesEachPoseOfADraggedMesh)
{
    // The trigger is held while the other user selects the ball, which the hand then drags.
    GetCore().GetMenuStateMachine()->SelectTool(true, "MeshSelectorTool");
    Step();
    Press(Right, Button::Trigger);
    // The press on empty space clears this user's selection; the session keeps whichever user's choice it hears
    // last, so the other user chooses only once that clearing has gone through.
    Step(120);
    m_peer.UpdateSelectedMesh("ball.obj");
    ASSERT_TRUE(Until([&] { return SelectedName() == "ball.obj"; }));
    Step(40);
    // The selection came from the other user while the trigger was already down, and that is
    // enough for the drag to begin.
    ASSERT_EQ(Mover().GetTarget(), MeshMover::Target::Main);
    m_headset.hands[Right].position += glm::vec3(0.04f, 0, 0.03f);
    Step(3);
    Release(Right, Button::Trigger);

    const glm::mat4 stored = Store().GetTransform("ball.obj");
    // The lambda below gives the identity when nothing has been received, so a stored identity
    // would let the comparison pass without a pose having arrived.
    ASSERT_NE(stored, glm::mat4(1));
    const auto received = [&] {
        const auto transforms = m_peerWorld.m_buffer.GetSlot(StateSync::Sections::IndependentMeshTransforms);
        const auto found = transforms.find("ball.obj");
        return found != transforms.end() ? found->second : glm::mat4(1);
    };
    // Waits for the peer to hold exactly the live mesh's transform, as earlier poses of the drag
    // may arrive first.
    ASSERT_TRUE(Until([&] { return received() == Set().FindMesh("ball.obj")->GetTransform(); }));
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(received()[column][row], stored[column][row], 1e-5f) << column << row;

    // A user written apart decodes the same pose from the session.
    PythonPeer python(ConfigManager::GetIntVariable("serverUDP"), {}, "",
                      PythonPeer::MeshTransforms{{"ball.obj", stored}});
    // The other process needs a running session to join, so the application and the first peer are
    // stepped for as long as it works.
    EXPECT_TRUE(python.Finish([&] {
        Step();
        m_peer.Update(k_frameSeconds);
    })) << python.GetOutput();
}
