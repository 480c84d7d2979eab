/*
 * Drives the transformation tool through a scripted headset and checks where volumes and meshes
 * end up. Tests open a project, usually with ball meshes written to its database, then grab, push
 * the radial menu or click in the tool menu as a user would. Results are read back from the shown
 * placement, from the mesh store and, in the session tests, from the state that a peer receives.
 * The point pairs and the volume lock are reached through the tool class and not through one
 * hand's tool, so both hands work on the same ones.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "hud/hud.h"
#include "keyframes/itrack.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/data/testmeshes.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/transformation/transformationtool.h"
#include "toolchain/toolscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"

#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using Radial = RadialMenuComponent;
using PointMode = TransformationTool::PointMode;

// The centre is the middle of the 32-unit volume. The second ball lies 10 units away along z,
// twice the radius, so the two balls touch without overlapping.
constexpr glm::vec3 k_centre(16), k_aside(16, 16, 6);
constexpr float k_radius = 5;
// Directions in which the radial menu is pushed: left resets the surfaces, right toggles between
// surfaces only and whole objects.
constexpr glm::vec3 k_towardsResetSurfaces(-1, 0, 0), k_towardsSurfacesOnly(1, 0, 0);

MeshGeometry ClosedBall(glm::vec3 centre)
{
    return MeshGeometry::FromAttributes(TestMeshes::Ball(centre, k_radius, 24));
}

// A difference equal to the tolerance still passes, so a tolerance of 0 asks for exact equality.
// The tests use that where a transform must have been reset and not merely come close.
testing::AssertionResult IsNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            if (std::abs(actual[column][row] - expected[column][row]) > tolerance)
                return testing::AssertionFailure() << "differs at column " << column << ", row " << row << ": "
                                                   << actual[column][row] << " for " << expected[column][row];
        }
    }
    return testing::AssertionSuccess();
}

/// An empty volume of 32 units whose project holds meshes, in the hands of the transformation tool.
class TransformationTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // The meshes are written to the database before ReinjectDB makes the project read it again,
    // and VR is entered last. Tests that do not pass a device run on OpenVR.
    void Start(const std::vector<std::pair<std::string, glm::vec3>>& balls,
               VRSelector::State device = VRSelector::OpenVR)
    {
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        for (const auto& [name, centre] : balls)
            Store().StoreGeometry(name, ClosedBall(centre), {255, 128, 0});
        Volume().ReinjectDB();
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        EnterVR(device);
    }

    // Each hand has its own instance of the tool, and the second argument of FindTool picks the
    // right hand's.
    TransformationTool& Logic(Side hand = Left)
    {
        return *Tools().GetToolFactory().FindTool("transformTool", hand == Right)->GetComponent<TransformationTool>();
    }
    std::string RadialLabel(Radial::Section item)
    {
        return Tools().GetToolFactory().FindTool("transformTool", true)->GetComponent<Radial>()->GetLabel(item);
    }
    // Built anew over the project's database at each call, so a test reads what has been stored
    // and not what the mesh set holds in memory.
    MeshStore Store() { return MeshStore(Volume().GetProjectFile().GetDBAccessor()); }
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }
    ITransformation& Placement() { return *Volume().GetTransformation(); }

    /// A point of mesh coordinates where the mesh is shown.
    glm::vec3 InWorld(const std::string& mesh, glm::vec3 point)
    {
        return Set().GetMeshWorldTransform(Set().FindMesh(mesh)) * glm::vec4(point, 1);
    }

    // The probe reaches its place before the press, so the hold begins at that point, and the
    // release comes after the motion. The hand's orientation is left alone, which makes the grab a
    // pure shift by the given world offset.
    void Grab(Side hand, glm::vec3 at, glm::vec3 by, Button button = Button::Trigger)
    {
        MoveProbe(hand, at);
        Press(hand, button);
        MoveProbe(hand, at + by);
        Release(hand, button);
    }

    // The right hand ends at a fixed offset from the head, so that the clicks that follow start
    // from the same place wherever the last grab left it.
    void OpenMenu()
    {
        Tap(Right, Button::Menu);
        Step(60);
        RunFrames();
        SeeWith(Right);
        MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
    }

    // The same button opens and closes the menu, so this call must follow an OpenMenu; on its own
    // it would open the menu.
    void CloseMenu()
    {
        Tap(Right, Button::Menu);
        Step(10);
    }

    /// In the left hand's menu, which the right hand's ray reaches best.
    void Click(const std::string& name)
    {
        ClickWidget(Right, DisplayView::ToolMenu, "UserContentLeft/" + name);
        Step();
        RunFrames();
        SeeWith(Right);
    }

    // Null when the menu has no such widget, which one test uses to check that a choice is not
    // offered.
    GUIActor* Widget(const std::string& name) { return FindWidget(DisplayView::ToolMenu, "UserContentLeft/" + name); }

    /// Places a point at the tip with the left hand.
    void Place(glm::vec3 world)
    {
        // Calls alternate between the first and the second point of a pair, so the order of calls
        // decides which points belong together.
        MoveProbe(Left, world);
        Tap(Left, Button::Trigger);
    }
};
} // namespace

// Only the TEST_P case runs once for each runtime. The TEST_F cases have no parameter and must not
// call GetParam.
INSTANTIATE_TEST_SUITE_P(Runtimes, TransformationTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(TransformationTest, InSurfacesOnlyModeAGrabMovesTheMeshesAndLeavesTheVolume)
{
    Start({{"ball.obj", k_centre}}, GetParam());
    const glm::mat4 placement = Placement().GetTransform();
    ChooseRadial(k_towardsSurfacesOnly);
    ASSERT_TRUE(Volume().GetMoveMeshOnly());
    EXPECT_EQ(RadialLabel(Radial::Right), "Transform All Objects");

    const glm::vec3 before = InWorld("ball.obj", k_centre);
    // The grab starts beside the centre, yet in a pure shift the centre travels the same distance
    // as the hand.
    Grab(Right, before + glm::vec3(0.05f, 0, 0), {0, 0, 0.1f});
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), before + glm::vec3(0, 0, 0.1f)));
    // The volume must not have moved, while the mesh set's new transform must already be in the
    // store when the grab ends.
    EXPECT_TRUE(IsNear(Placement().GetTransform(), placement, 1e-6f));
    EXPECT_TRUE(IsNear(Store().GetSetTransform(), Set().GetTransform(), 1e-5f));

    // The same grab with whole objects moves the volume, meshes and all.
    ChooseRadial(k_towardsSurfacesOnly);
    EXPECT_FALSE(Volume().GetMoveMeshOnly());
    EXPECT_EQ(RadialLabel(Radial::Right), "Transform Surfaces Only");
    const glm::vec3 moved = InWorld("ball.obj", k_centre);
    // The grip takes hold as the trigger does. Now the placement itself moves, and the mesh
    // follows because it is shown through it.
    Grab(Right, moved, {0, 0.1f, 0}, Button::Grip);
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), moved + glm::vec3(0, 0.1f, 0)));
    EXPECT_TRUE(IsAt(Placement().GetPosition(), glm::vec3(placement[3]) + glm::vec3(0, 0.1f, 0)));
}

TEST_F(TransformationTest, ASelectedMeshMovesAloneIsStoredAndSharedAndResetSurfacesPutsEveryMeshBack)
{
    Start({{"ball.obj", k_centre}, {"other.obj", k_aside}});
    const MeshSet::MeshPtr ball = Set().FindMesh("ball.obj");
    Manager().SetSelectedMesh(ball);
    ChooseRadial(k_towardsSurfacesOnly);
    const glm::vec3 ballBefore = InWorld("ball.obj", k_centre), otherBefore = InWorld("other.obj", k_aside);

    Grab(Right, ballBefore, {0.1f, 0, 0});
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), ballBefore + glm::vec3(0.1f, 0, 0)));
    EXPECT_TRUE(IsAt(InWorld("other.obj", k_aside), otherBefore));
    // The set's transform stays exactly the identity: a selected mesh takes the motion into its
    // own transform, which is then stored and shared under its name.
    EXPECT_TRUE(IsNear(Set().GetTransform(), glm::mat4(1), 0));
    EXPECT_TRUE(IsNear(Store().GetTransform("ball.obj"), ball->GetTransform(), 1e-5f));
    const auto shared = GetCore().GetWorldState()->m_buffer.GetSlot(StateSync::Sections::IndependentMeshTransforms);
    ASSERT_TRUE(shared.contains("ball.obj"));
    EXPECT_TRUE(IsNear(shared.at("ball.obj"), ball->GetTransform(), 1e-5f));

    // With nothing selected the whole set moves; then every transform goes back to none.
    Manager().SetSelectedMesh(nullptr);
    // The ball now carries both its own transform and that of the set, so the reset below has to
    // clear the two of them to bring it back.
    Grab(Right, otherBefore, {0, 0, 0.1f});
    EXPECT_TRUE(IsAt(InWorld("other.obj", k_aside), otherBefore + glm::vec3(0, 0, 0.1f)));
    ChooseRadial(k_towardsResetSurfaces);
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), ballBefore));
    EXPECT_TRUE(IsAt(InWorld("other.obj", k_aside), otherBefore));
    for (const std::string name : {"ball.obj", "other.obj"})
        EXPECT_TRUE(IsNear(Store().GetTransform(name), glm::mat4(1), 0)) << name;
    EXPECT_TRUE(IsNear(Store().GetSetTransform(), glm::mat4(1), 0));
}

TEST_F(TransformationTest, SurfacesOnlyIsRefusedWithAMessageForAProjectWithoutMeshes)
{
    Start({});
    ChooseRadial(k_towardsSurfacesOnly);
    // The refusal must leave both the flag and the radial menu's label as they were.
    EXPECT_FALSE(Volume().GetMoveMeshOnly());
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Project doesn't contain Meshes");
    EXPECT_EQ(RadialLabel(Radial::Right), "Transform Surfaces Only");
}

TEST_F(TransformationTest, SavingTheAlignmentStoresTheMeshesWhereTheyAreShownAndAReopenMovesNothingTwice)
{
    Start({{"ball.obj", k_centre}, {"other.obj", k_aside}});
    // Read before any grab, as the reference for the vertices that the save will rewrite.
    const MeshGeometry stored = *Store().LoadGeometry("ball.obj");
    ChooseRadial(k_towardsSurfacesOnly);
    // The ball gets a transform of its own, and then the set one.
    Manager().SetSelectedMesh(Set().FindMesh("ball.obj"));
    // Gives the ball a transform of its own, so that the save has to combine two transforms and
    // not only the set's.
    Grab(Right, InWorld("ball.obj", k_centre), {0, 0, 0.05f});
    Manager().SetSelectedMesh(nullptr);
    ASSERT_FALSE(IsNear(Store().GetTransform("ball.obj"), glm::mat4(1), 1e-3f));
    const glm::vec3 before = InWorld("ball.obj", k_centre);
    // The hand turns by 45 degrees between press and release, from (0, 1, 0) to (1, 1, 0), so the
    // grab rotates the meshes as well as shifting them.
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    MoveProbe(Right, before);
    Press(Right, Button::Trigger);
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({1, 1, 0});
    MoveProbe(Right, before + glm::vec3(0.05f, 0, 0.1f));
    Release(Right, Button::Trigger);
    // The transforms act after the base matrix, while vertices are stored before it. Going through
    // the base, applying the ball's own transform and then the set's, and returning through the
    // inverse base gives the one matrix that the saved vertices must have absorbed.
    const glm::mat4 toBase = glm::inverse(Set().GetBaseMatrix());
    const glm::mat4 moved =
        toBase * Set().GetTransform() * Set().FindMesh("ball.obj")->GetTransform() * Set().GetBaseMatrix();
    const glm::vec3 shown = InWorld("ball.obj", k_centre);
    ASSERT_FALSE(IsNear(moved, glm::mat4(1), 1e-2f)) << "the grab turned and moved the meshes";

    OpenMenu();
    Click("save_surface_alignment");
    EXPECT_TRUE(IsNear(Set().GetTransform(), glm::mat4(1), 0));
    // After the save the vertices themselves have moved, so the ball's centre has new mesh
    // coordinates. Shown with no transform left, it must appear where it was before.
    const glm::vec3 centre = moved * glm::vec4(k_centre, 1);
    EXPECT_TRUE(IsAt(InWorld("ball.obj", centre), shown));
    const MeshGeometry saved = *Store().LoadGeometry("ball.obj");
    ASSERT_EQ(saved.GetVertexCount(), stored.GetVertexCount());
    for (int i = 0; i < saved.GetVertexCount(); ++i)
    {
        // Vertices are compared by index, so the save must keep their order as well as their
        // number.
        const glm::vec3 expected = moved * glm::vec4(stored.GetPosition(i), 1);
        // The tolerance grows with the size of the coordinates: the centre is about 27.7 units
        // from the origin, which allows about 0.00028 units.
        ASSERT_LT(glm::distance(saved.GetPosition(i), expected), 1e-5f * glm::length(k_centre)) << i;
    }
    EXPECT_TRUE(IsNear(Store().GetTransform("ball.obj"), glm::mat4(1), 0));
    EXPECT_TRUE(IsNear(Store().GetSetTransform(), glm::mat4(1), 0));

    Reopen();
    ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
    // Had a transform stayed in the store beside the moved vertices, reading the project again
    // would apply the motion a second time.
    EXPECT_TRUE(IsAt(InWorld("ball.obj", centre), shown));
    EXPECT_TRUE(IsNear(Set().GetTransform(), glm::mat4(1), 0));
}

namespace
{
/// Five points on a ball of mesh coordinates, not in one plane.
std::vector<glm::vec3> PointsOnBall()
{
    std::vector<glm::vec3> points;
    // The directions have length 1, since 0.36 + 0.64 = 1, which puts the points on the surface.
    // The fourth, for example, is (16 - 3, 16 - 4, 16) = (13, 12, 16).
    for (const glm::vec3 direction : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1),
                                      glm::vec3(-0.6f, -0.8f, 0), glm::vec3(0, -0.6f, -0.8f)})
        points.push_back(k_centre + k_radius * direction);
    return points;
}

// The distance between opposite corners of the bounds as shown. Multiplying a tolerance by it
// keeps the check equally strict at any scale of the volume.
float WorldDiagonal(const ITransformation& placement)
{
    const auto [low, high] = placement.GetBounds();
    return glm::distance(placement.LocalToWorld(low), placement.LocalToWorld(high));
}
} // namespace

TEST_F(TransformationTest, PairsPlacedOnTheMeshesAndInTheVolumePutTheMeshesOnTheVolume)
{
    Start({{"ball.obj", k_centre}});
    // The meshes stand off their volume, turned.
    const glm::mat4 off = glm::rotate(glm::translate(glm::mat4(1), {8, 0, 5}), 0.5f, {0, 0, 1});
    // Set directly and not by a grab, so the misalignment that the fit has to undo is known.
    Set().SetTransform(off);
    Step();
    OpenMenu();
    Click("point_checkbox_1");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::MeshPointSet);
    EXPECT_TRUE(Widget("point_checkbox_1")->GetChecked());
    EXPECT_FALSE(Widget("point_checkbox_0")->GetChecked());
    EXPECT_FALSE(Widget("point_checkbox_2")) << "there is no second volume";
    CloseMenu();

    const glm::mat4 base = Set().GetBaseMatrix();
    const std::vector<glm::vec3> points = PointsOnBall();
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The first point is where the displaced mesh shows a spot, the second is where the same
        // spot would be without the set's transform. The fit over such pairs therefore has to
        // cancel the displacement.
        Place(InWorld("ball.obj", points[i]));
        Place(Placement().LocalToWorld(base * glm::vec4(points[i], 1)));
        if (i == 1)
            SeeWith(Left).Save("transformation_pairs");
    }
    Place(InWorld("ball.obj", k_centre)); // half a pair, which the fit leaves out
    // Five complete pairs and the half-placed sixth.
    ASSERT_EQ(TransformationTool::GetPointPairs().GetEntries().size(), points.size() + 1);

    OpenMenu();
    Click("confirm_point_set");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::Manipulation);
    EXPECT_TRUE(Widget("point_checkbox_0")->GetChecked());
    EXPECT_FALSE(Widget("point_checkbox_1")->GetChecked());
    // A thousandth of the volume's shown diagonal.
    const float tolerance = 1e-3f * WorldDiagonal(Placement());
    for (const glm::vec3& point : points)
        EXPECT_TRUE(IsAt(InWorld("ball.obj", point), Placement().LocalToWorld(base * glm::vec4(point, 1)), tolerance));
    EXPECT_TRUE(IsNear(Store().GetSetTransform(), Set().GetTransform(), 1e-5f));
}

TEST_F(TransformationTest, TooFewPairsAreRefusedWithAPulseAndKept)
{
    Start({{"ball.obj", k_centre}});
    OpenMenu();
    Click("point_checkbox_1");
    CloseMenu();
    const std::vector<glm::vec3> points = PointsOnBall();
    // Three pairs are one short of the four that the list asks for.
    for (size_t i = 0; i < 3; ++i)
    {
        Place(InWorld("ball.obj", points[i]));
        // The targets are shifted by one unit along each axis, so a fit carried out in spite of
        // the refusal would visibly move the meshes.
        Place(Placement().LocalToWorld(Set().GetBaseMatrix() * glm::vec4(points[i] + glm::vec3(1), 1)));
    }
    const glm::mat4 before = Set().GetTransform();
    OpenMenu();
    // Opening the menu may have caused pulses of its own, so they are cleared to make sure that
    // the one found comes from the confirm click.
    m_headset.hands[Left].pulses.clear();
    Click("confirm_point_set");
    EXPECT_FALSE(m_headset.hands[Left].pulses.empty());
    EXPECT_EQ(Logic().GetPointMode(), PointMode::MeshPointSet);
    // Three complete pairs and the empty open entry. Clicking in the menu uses the trigger of the
    // right hand and must not add a point.
    EXPECT_EQ(TransformationTool::GetPointPairs().GetEntries().size(), 4u) << "no point was placed by the clicks";
    EXPECT_TRUE(IsNear(Set().GetTransform(), before, 0));
}

TEST_F(TransformationTest, PairsPlacedInBothVolumesPutTheAttachedOneOnTheLoadedOne)
{
    Start({});
    VoxelProject& attached = Attach({.name = "second"});
    ITransformation& second = *attached.GetTransformation();
    second.SetPosition({0.6f, 0.3f, 1.4f});
    second.SetRotation(glm::rotate(glm::mat4(1), 0.7f, glm::normalize(glm::vec3(1, 1, 0))));
    second.SetScale(0.8f);
    // The placement was changed behind the project's back, so it is marked as changed before the
    // next step.
    attached.SetIsTransformationDirty(true);
    Step();
    OpenMenu();
    Click("point_checkbox_2");
    ASSERT_EQ(Logic().GetPointMode(), PointMode::VolumePointSet);
    CloseMenu();

    // Five points, each 10 units from the local origin and not all in one plane. The same local
    // coordinates are used in both volumes, so a perfect fit makes the volumes coincide.
    const std::vector<glm::vec3> points = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {-8, -6, 0}, {0, -6, -8}};
    for (const glm::vec3& point : points)
    {
        // The point in the attached volume comes first, because the fit moves the first points
        // onto the second ones.
        Place(second.LocalToWorld(point));
        Place(Placement().LocalToWorld(point));
    }
    SeeWith(Left).Save("transformation_volume_pairs");
    OpenMenu();
    Click("confirm_point_set");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::Manipulation);
    const float tolerance = 1e-3f * WorldDiagonal(Placement());
    for (const glm::vec3& point : points)
        EXPECT_TRUE(IsAt(second.LocalToWorld(point), Placement().LocalToWorld(point), tolerance));
}

TEST_F(TransformationTest, ThePointAtTheTipIsDraggedAndAModeOnOneHandPutsTheOtherBackToMoving)
{
    Start({{"ball.obj", k_centre}});
    // The right hand is put into the mode directly, so that choosing it for the left hand through
    // the menu has something to undo.
    Logic(Right).SetPointMode(PointMode::MeshPointSet);
    OpenMenu();
    Click("point_checkbox_1");
    EXPECT_EQ(Logic(Right).GetPointMode(), PointMode::Manipulation);
    CloseMenu();

    const glm::vec3 first = InWorld("ball.obj", k_centre + glm::vec3(k_radius, 0, 0));
    Place(first);
    EXPECT_TRUE(TransformationTool::GetPointPairs().IsAwaitingSecondPoint());
    SeeWith(Left).Save("transformation_touch");
    const glm::vec3 to = first + glm::vec3(0, 0, 0.05f);
    // Pressing this close to a placed point takes hold of it. Farther away the same press would
    // place a new point.
    MoveProbe(Left, first + glm::vec3(0.005f, 0, 0));
    Press(Left, Button::Trigger);
    // Moves in five equal parts of the way, the last of which ends exactly at the target.
    for (int step = 1; step <= 5; ++step)
        MoveProbe(Left, glm::mix(first, to, step / 5.0f));
    Release(Left, Button::Trigger);

    const std::span<const TransformationPointPair> entries = TransformationTool::GetPointPairs().GetEntries();
    ASSERT_EQ(entries.size(), 1u) << "the touch placed nothing";
    // The entry keeps the point in the volume's own coordinates, so it is taken back to the world
    // before comparing.
    EXPECT_TRUE(IsAt(Placement().LocalToWorld(entries[0].first), to));
    // The drag changed the first point only; the pair still waits for its second.
    EXPECT_TRUE(TransformationTool::GetPointPairs().IsAwaitingSecondPoint());
}

TEST_F(TransformationTest, LockedVolumesMoveTogether)
{
    Start({});
    ITransformation& second = *Attach({.name = "second"}).GetTransformation();
    second.SetPosition({2, 0, 1.2f});
    GetCore().GetAttachedProject()->SetIsTransformationDirty(true);
    Step();
    OpenMenu();
    Click("project_checkbox");
    ASSERT_TRUE(TransformationTool::GetProjectLock());
    CloseMenu();

    const glm::vec3 first = Placement().GetPosition();
    Grab(Right, first, {0, 0, 0.1f});
    EXPECT_TRUE(IsAt(Placement().GetPosition(), first + glm::vec3(0, 0, 0.1f)));
    // The attached volume was not touched, yet takes the same shift: 1.2 + 0.1 = 1.3 along z.
    EXPECT_TRUE(IsAt(second.GetPosition(), {2, 0, 1.3f}));
    // The lock does not belong to this test's tool instances, so it is switched off here to keep
    // it from reaching later tests.
    TransformationTool::SetProjectLock(false);
}

TEST_F(TransformationTest, TheMenuAndTheRadialMenuFit)
{
    Start({{"ball.obj", k_centre}});
    // With meshes and a second volume present, the menu also offers the choices that depend on
    // them, so the fit is checked with those in place.
    Attach({.name = "second"});
    Step();
    ExpectMenuAndRadialFit("transformation");
}

namespace
{
// One channel must be bright and the other two dark, so that white, grey and mixed colours do not
// count.
bool IsRed(glm::ivec4 pixel) { return pixel.r > 150 && pixel.g < 60 && pixel.b < 60; }

bool IsBlue(glm::ivec4 pixel) { return pixel.b > 150 && pixel.r < 60 && pixel.g < 60; }

bool IsGreen(glm::ivec4 pixel) { return pixel.g > 150 && pixel.r < 80 && pixel.b < 80; }
} // namespace

TEST_F(TransformationTest, TheCursorTheMarkersAndTheirNumbersAreSeen)
{
    m_headset.eyeSize = glm::ivec2(800);
    Start({{"ball.obj", k_centre}});
    // The end of the ball towards negative y, which the head is then placed to look at.
    const glm::vec3 near = InWorld("ball.obj", k_centre - glm::vec3(0, k_radius, 0));
    MoveHead(near - glm::vec3(0, 0.6f, -0.1f));
    LookAt(near);
    // Pointing across the view, so that the tip is seen beside the controller.
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({-1, 0, 0});
    MoveProbe(Right, near + glm::vec3(0.1f, -0.1f, 0.05f));
    const Picture cursor = SeeWith(Left);
    cursor.Save("transformation_cursor");

    Logic(Right).SetPointMode(PointMode::MeshPointSet);
    MoveProbe(Right, near + glm::vec3(0.1f, -0.1f, 0.05f));
    const Picture before = SeeWith(Left);
    before.Save("transformation_tip");
    // No red or blue may be in view beforehand, or the counts taken after placing the points would
    // prove nothing about the markers.
    EXPECT_EQ(before.Count(IsRed), 0);
    EXPECT_EQ(before.Count(IsBlue), 0);

    MoveProbe(Right, near - glm::vec3(0.03f, 0, 0));
    Tap(Right, Button::Trigger);
    MoveProbe(Right, near + glm::vec3(0.03f, 0, 0));
    Tap(Right, Button::Trigger);
    // The third tap, off to the side, opens a second pair. That makes two first points, in red,
    // and one second point, in blue.
    MoveProbe(Right, near + glm::vec3(0.1f, -0.1f, 0.05f));
    Tap(Right, Button::Trigger);
    const Picture pairs = SeeWith(Left);
    pairs.Save("transformation_markers");
    EXPECT_GT(pairs.Count(IsBlue), 3) << "the second point";
    EXPECT_GT(pairs.Count(IsRed), 6) << "two first points";
}

namespace
{
/// The tool in a session with one more user.
class TransformationSession : public WithPeer<TransformationTest>
{
protected:
    void SetUp() override
    {
        // The eye size is chosen before VR is entered, and both happen before the base class sets
        // up the session.
        m_headset.eyeSize = glm::ivec2(400);
        EnterVR();
        WithPeer::SetUp();
    }
};
} // namespace

TEST_F(TransformationSession, APeersCursorIsDrawnAtItsHandInItsColour)
{
    const glm::vec3 hand = GetHead() + glm::vec3(0.05f, 0.45f, -0.15f);
    LookAt(hand);
    // Both users of this process take their colour from the one setting.
    constexpr int k_green = int(0xFF10F010);
    ConfigManager::SetIntVariable("avatarColorARGB", k_green);
    const int slot = m_peer.GetUserId();
    m_peer.UpdateUserColor(k_green);
    // The colour travels through the session, so the test waits until it has arrived in this
    // user's world state.
    ASSERT_TRUE(Until([&] { return GetCore().GetWorldState()->Values().userColors[slot] == k_green; }));
    m_peer.UpdateHandleTransforms(glm::mat4(1), glm::translate(glm::mat4(1), hand));
    const auto& buffer = GetCore().GetWorldState()->m_buffer;
    const auto holdInRight = [&](const std::string& tool) {
        m_peer.UpdateToolNames("Probe", tool);
        // Waits until the peer's tool name has arrived before drawing, since otherwise the picture
        // could still show the previous tool.
        ASSERT_TRUE(
            Until([&] { return buffer.GetSlot(StateSync::Sections::SecondToolNames).at(m_peer.GetUserId()) == tool; }));
        RunFrames(2);
    };
    holdInRight("Probe");
    // The peer's hand may show some green with any tool. This picture, taken with the other tool
    // at the same spot, is the baseline, so the extra pixels must come from the transformation
    // tool.
    const Picture without = SeeWith(Left);
    holdInRight("transformTool");
    const Picture seen = SeeWith(Left);
    seen.Save("transformation_remote_cursor");
    EXPECT_GT(seen.Count(IsGreen), without.Count(IsGreen) + 10);
}

TEST_F(TransformationSession, ResetSurfacesTellsThePeerOfEveryMesh)
{
    Start({{"ball.obj", k_centre}, {"other.obj", k_aside}});
    // In a session the selection is the session's.
    Own().UpdateSelectedMesh("ball.obj");
    ASSERT_TRUE(Until([&] { return Manager().GetSelectedMesh() == Set().FindMesh("ball.obj"); }));
    ChooseRadial(k_towardsSurfacesOnly);
    Grab(Right, InWorld("ball.obj", k_centre), {0.1f, 0, 0});
    // A mesh that the session lists no transform for has none.
    const auto peerTransform = [&](const std::string& name) {
        const auto shared = m_peerWorld.m_buffer.GetSlot(StateSync::Sections::IndependentMeshTransforms);
        const auto entry = shared.find(name);
        return entry == shared.end() ? glm::mat4(1) : glm::mat4(entry->second);
    };
    const glm::mat4 moved = Set().FindMesh("ball.obj")->GetTransform();
    ASSERT_FALSE(IsNear(moved, glm::mat4(1), 1e-3f));
    // The peer must first have seen the mesh move. Without this wait, the identity expected after
    // the reset could simply be the state from before the grab.
    ASSERT_TRUE(Until([&] { return IsNear(peerTransform("ball.obj"), moved, 1e-5f); }));

    ChooseRadial(k_towardsResetSurfaces);
    EXPECT_TRUE(Until([&] {
        return IsNear(peerTransform("ball.obj"), glm::mat4(1), 0) &&
               IsNear(peerTransform("other.obj"), glm::mat4(1), 0);
    }));
    // The reset is also awaited in this user's own mesh set and not only in the peer's copy of the
    // state.
    EXPECT_TRUE(Until([&] { return IsNear(Set().FindMesh("ball.obj")->GetTransform(), glm::mat4(1), 0); }));
}

TEST_F(TransformationTest, AKeyFrameUnderEditTakesThePlacementThatAGrabLeaves)
{
    Start({});
    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    keyFrames.SetAreKeyFramesActive(true);
    // Adds the key frame at the current time, so it is the one under edit when the grab takes
    // place.
    keyFrames.GetKeyFrameTrack(KeyFrameManager::MovieTrack)->AddWorldStateKeyFrame(keyFrames.GetTime(), 0, true);
    const int time = keyFrames.GetKeyFrameTime(KeyFrameManager::MovieTrack).first;
    // A time of -1 would mean that no key frame is being edited, and the lookup below would have
    // nothing to find.
    ASSERT_NE(time, -1);

    const glm::vec3 start = Placement().GetPosition();
    MoveProbe(Right, start);
    Press(Right, Button::Trigger);
    MoveProbe(Right, start + glm::vec3(0, 0, 0.2f));
    // Steps run both while the volume is held and after the release, so the key frame is read once
    // the grab has been taken in.
    Step(2);
    Release(Right, Button::Trigger);
    Step();
    const glm::mat4 stored = keyFrames.GetWorldStateTrack().GetStateAt(time).Values().projectTransformation;
    // The last column of the stored matrix is the position, which must be where the grab left the
    // volume and not where the key frame was added.
    EXPECT_TRUE(IsAt(stored[3], start + glm::vec3(0, 0, 0.2f), 1e-3f));
    // Key frames are switched off again, as they were switched on for this test alone.
    keyFrames.SetAreKeyFramesActive(false);
}

TEST_F(TransformationTest, ATriggerGrabPausesAPlayingNarration)
{
    Start({});
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("tour");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    // Lets the recording run on, so that the narration is long enough to be still playing when the
    // trigger is pressed.
    Step(300);
    ASSERT_TRUE(player.StopRecording());
    player.SaveRecording();
    ASSERT_TRUE(player.Play("tour"));

    MoveProbe(Right, Placement().GetPosition());
    Press(Right, Button::Trigger);
    // Checked while the trigger is still down: the press pauses the narration, not the release.
    EXPECT_EQ(player.GetState(), NarrationPlayer::Paused);
    Release(Right, Button::Trigger);
    player.StopPlaying();
}

TEST_F(TransformationTest, WithoutBoundingBoxesTheControllerLightsUpWhileItHolds)
{
    Start({});
    // The setting is held by the configuration manager and not by the test, hence the line at the
    // end that turns it on again.
    ConfigManager::SetBoolVariable("showBoundingBox", false);
    ToolScene& scene = *Tools().GetToolFactory().FindTool("transformTool", true)->GetComponent<ToolScene>();
    MoveProbe(Right, Placement().GetPosition());
    Press(Right, Button::Trigger);
    // A view is drawn before the highlight is read, here and again after the release, so that each
    // check sees the state of a frame drawn since the button changed.
    SeeWith(Left);
    EXPECT_TRUE(scene.IsBodyHighlighted());
    Release(Right, Button::Trigger);
    SeeWith(Left);
    EXPECT_FALSE(scene.IsBodyHighlighted());
    ConfigManager::SetBoolVariable("showBoundingBox", true);
}

TEST_F(TransformationTest, WithMeshesInBothVolumesTheToggleSwitchesBothAndTheTipChoosesWhoseMeshesMove)
{
    Start({{"ball.obj", k_centre}});
    VoxelProject& attached = Attach({.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .name = "second"});
    MeshStore(attached.GetProjectFile().GetDBAccessor()).StoreGeometry("far.obj", ClosedBall(k_centre), {0, 128, 255});
    attached.ReinjectDB();
    // Set apart from the first volume, so that the tip can be in one ball without touching the
    // other.
    attached.GetTransformation()->SetPosition({0.8f, 0, 1.2f});
    attached.SetIsTransformationDirty(true);
    MeshSet& far = *attached.GetMeshSetPtr();
    ASSERT_TRUE(StepUntil([&] { return far.GetMeshes().empty() && far.FindMesh("far.obj"); }));
    // Computed anew at each call, so it follows the mesh after each grab.
    const auto farCentre = [&] {
        return glm::vec3(far.GetMeshWorldTransform(far.FindMesh("far.obj")) * glm::vec4(k_centre, 1));
    };
    const auto radialOf = [&](bool right) {
        return Tools()
            .GetToolFactory()
            .FindTool("transformTool", right)
            ->GetComponent<Radial>()
            ->GetLabel(Radial::Right);
    };

    ChooseRadial(k_towardsSurfacesOnly);
    EXPECT_TRUE(Volume().GetMoveMeshOnly());
    EXPECT_TRUE(attached.GetMoveMeshOnly());
    EXPECT_EQ(radialOf(true), "Transform All Objects");
    EXPECT_EQ(radialOf(false), "Transform All Objects");

    // The tip in the second volume's mesh moves only those meshes; away from both meshes, both volumes' move.
    const glm::vec3 ball = InWorld("ball.obj", k_centre), farBefore = farCentre();
    Grab(Right, farBefore, {0, 0, 0.1f});
    EXPECT_TRUE(IsAt(farCentre(), farBefore + glm::vec3(0, 0, 0.1f)));
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), ball));
    // Halfway between the balls and 0.3 lower, which is outside both. With no mesh at the tip and
    // none selected, the grab takes the meshes of both volumes.
    const glm::vec3 between = (ball + farBefore) / 2.0f - glm::vec3(0, 0.3f, 0);
    Grab(Right, between, {0, 0.1f, 0});
    // The two grabs add up for this mesh: 0.1 along z from the first and 0.1 along y from the
    // second. The other ball has only the second.
    EXPECT_TRUE(IsAt(farCentre(), farBefore + glm::vec3(0, 0.1f, 0.1f)));
    EXPECT_TRUE(IsAt(InWorld("ball.obj", k_centre), ball + glm::vec3(0, 0.1f, 0)));
    EXPECT_TRUE(IsAt(attached.GetTransformation()->GetPosition(), {0.8f, 0, 1.2f})) << "the volumes stay";

    ChooseRadial(k_towardsSurfacesOnly);
    EXPECT_FALSE(Volume().GetMoveMeshOnly());
    EXPECT_FALSE(attached.GetMoveMeshOnly());
    EXPECT_EQ(radialOf(true), "Transform Surfaces Only");
    EXPECT_EQ(radialOf(false), "Transform Surfaces Only");
}

TEST_F(TransformationTest, TheSameModeAgainKeepsThePointsAnotherClearsThemAndResetPutsTheMeshesBack)
{
    Start({{"ball.obj", k_centre}});
    // Gives the set a transform, so that the reset at the end has something to remove.
    Set().SetTransform(glm::translate(glm::mat4(1), {4, 0, 0}));
    Step();
    OpenMenu();
    Click("point_checkbox_1");
    CloseMenu();
    Place(InWorld("ball.obj", k_centre + glm::vec3(k_radius, 0, 0)));
    // A reference to the tool's one list, so the checks below see its current content without
    // fetching it again.
    const PointPairList& pairs = TransformationTool::GetPointPairs();
    ASSERT_TRUE(pairs.IsAwaitingSecondPoint());

    OpenMenu();
    Click("point_checkbox_1");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::MeshPointSet);
    EXPECT_TRUE(Widget("point_checkbox_1")->GetChecked()) << "a click on the box that is on leaves it on";
    EXPECT_TRUE(pairs.IsAwaitingSecondPoint()) << "the same mode keeps the points";
    Click("point_checkbox_0");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::Manipulation);
    EXPECT_FALSE(pairs.IsAwaitingSecondPoint());
    // A cleared list is not without entries: it holds one empty pair, ready for the next point.
    EXPECT_EQ(pairs.GetEntries().size(), 1u);

    // A point mode is chosen once more, so that the reset has to bring back the moving mode as
    // well as the meshes.
    Click("point_checkbox_1");
    Click("reset_transformation");
    EXPECT_EQ(Logic().GetPointMode(), PointMode::Manipulation);
    EXPECT_TRUE(Widget("point_checkbox_0")->GetChecked());
    EXPECT_TRUE(IsNear(Set().GetTransform(), glm::mat4(1), 0));
    EXPECT_TRUE(IsNear(Store().GetSetTransform(), glm::mat4(1), 0));
}
