/*
 * Works the mesh corrector through scripted hands and compares the shown meshes with the records
 * in the project's database. A pick selects a mesh, splits and merges run in the background, and
 * their result waits until the prompt is answered. An accept stores the new meshes and drops the
 * sources, while a discard leaves the store as it was. WaitFor() therefore stands between starting
 * such work and checking it. Further tests cover a failed save, a switch of project, a process
 * killed during an accept, and a session whose other users must see the same meshes.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/application/sessiontest.h"
#include "support/data/childprocess.h"
#include "support/data/testmeshes.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tools/meshcorrector/meshcorrectortoollogic.h"
#include "toolchain/tools/meshcorrector/meshcorrectortoolscene.h"
#include "toolchain/tooltest.h"

#include <gmock/gmock.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Radial = RadialMenuComponent;
using State = MeshCorrectorState;
using MeshPtr = std::shared_ptr<SurfaceMesh>;
using testing::ElementsAre;
using testing::Pair;

// The centres are 12 apart and twice the radius is 10, so the two balls do not touch where they
// are stored.
constexpr glm::vec3 k_centre(16), k_farCentre(16, 16, 4);
constexpr float k_radius = 5;

// Adds half the length of the cross product of two sides for each triangle, in doubles so that
// many small areas lose little in the sum. A mesh without indices has area 0.
double Area(const MeshGeometry& mesh)
{
    double area = 0;
    for (int i = 0; i + 2 < mesh.GetIndexCount(); i += 3)
    {
        const glm::dvec3 a = mesh.GetPosition(mesh.GetIndex(i)), b = mesh.GetPosition(mesh.GetIndex(i + 1));
        const glm::dvec3 c = mesh.GetPosition(mesh.GetIndex(i + 2));
        area += glm::length(glm::cross(b - a, c - a)) / 2;
    }
    return area;
}

/// A closed ball: the sheet's seam and poles welded.
MeshGeometry ClosedBall(glm::vec3 centre)
{
    return MeshGeometry::FromAttributes(TestMeshes::Ball(centre, k_radius, 24));
}

/// An empty volume of 32 units with meshes stored in its project, held by the right hand's mesh corrector.
class MeshCorrectorTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // The meshes are written straight to the store, so the volume is given its database again to
    // find them. The wall is optional and is stored as wall.obj.
    void Start(const std::vector<std::pair<std::string, glm::vec3>>& balls,
               VRSelector::State device = VRSelector::OpenVR, const MeshGeometry* wall = nullptr)
    {
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        for (const auto& [name, centre] : balls)
            Store().StoreGeometry(name, ClosedBall(centre), {255, 128, 0});
        if (wall)
            Store().StoreGeometry("wall.obj", *wall, {0, 128, 255});
        Volume().ReinjectDB();
        // An empty GetMeshes() does not mean that there are no meshes: MeshCorrectorSession waits
        // for the same condition together with a ball.obj that can be found.
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "MeshCorrectorTool");
        Step();
    }

    Tool& Hand() { return *Tools().GetToolFactory().FindTool("MeshCorrectorTool", true); }
    MeshCorrectorToolLogic& Logic() { return *Hand().GetComponent<MeshCorrectorToolLogic>(); }
    // Built anew on each call from the open project's database, so it stays right when a test
    // closes one project and opens another.
    MeshStore Store() { return MeshStore(Volume().GetProjectFile().GetDBAccessor()); }
    MeshSet& Set() { return *Volume().GetMeshSetPtr(); }
    MeshManager& Manager() { return *Volume().GetMeshManager(); }
    std::string RadialLabel(Radial::Section item) { return Hand().GetComponent<Radial>()->GetLabel(item); }

    // Applies the transform of the whole set and not that of a single mesh. For a mesh with a
    // shift of its own the caller adds the shift to the point first.
    glm::vec3 InWorld(glm::vec3 point) { return Set().GetWorldTransform() * glm::vec4(point, 1); }

    /// Holds the controller itself level at a point of mesh coordinates, so that the plane of the hand runs through it
    /// across the room, and pulls the trigger.
    void SplitAt(glm::vec3 point)
    {
        // The plane comes from the controller's pose and not from the tip, so the controller
        // itself is put at the point, in room coordinates. The two steps come before the trigger
        // so that the tool splits with the new pose.
        m_headset.hands[Right].position = ToRoom(InWorld(point));
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        Step(2);
        Tap(Right, Button::Trigger);
    }

    bool WaitFor(State state)
    {
        // The state alone is not enough, since tasks may still be pending when it is reached and
        // the checks that follow read their results.
        return StepUntil([&] { return Logic().GetState() == state && !Manager().HasPendingTasks(); });
    }

    std::vector<std::string> StoredNames()
    {
        std::vector<std::string> names;
        for (const auto& [name, box] : Store().ListMeshes())
            names.push_back(name);
        return names;
    }

    /// A copy of the open project's database as it stands, which another program may read while the project holds
    /// the original.
    fs::path CopyDatabase(const std::string& name)
    {
        // The database is a folder beside the project file, named after its stem: a project file
        // with the stem "a" has "a_meta". The copy needs a name that is new in the test, since
        // fs::copy() without an overwrite option fails on a file that exists.
        const fs::path file = Volume().GetPathToProjectFile(), copy = fs::path(std::getenv("HOME")) / name;
        fs::copy(file.parent_path() / (file.stem().string() + "_meta"), copy, fs::copy_options::recursive);
        return copy;
    }

    /// Runs records.py, which reads the database with LevelDB and LZ4 alone, with these arguments.
    static bool CheckRecords(std::vector<std::string> arguments)
    {
        // The interpreter and the script go in front of the caller's arguments, of which the first
        // names the kind of check. Success is an exit status of 0.
        arguments.insert(arguments.begin(), {TEVORAN_PYTHON, RECORDS_SCRIPT});
        return RunToCompletion(std::move(arguments)) == 0;
    }

    /// Writes a mesh's geometry in main memory as records.py reads it.
    static void WriteGeometry(const MeshGeometry& geometry, const fs::path& file)
    {
        const bool shortIndices = geometry.indices32.empty();
        // Three ints lead the file: the stride, the bytes for each index, and the number of 4-byte
        // values in the vertices, which is not the number of vertices. The indices come last
        // without a count, so a reader takes them to the end of the file.
        const int header[] = {geometry.stride, shortIndices ? 2 : 4, int(geometry.vertices.size())};
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof(header));
        out.write(reinterpret_cast<const char*>(geometry.vertices.data()),
                  std::streamsize(geometry.vertices.size() * 4));
        if (shortIndices)
            out.write(reinterpret_cast<const char*>(geometry.indices16.data()),
                      std::streamsize(geometry.indices16.size() * 2));
        else
            out.write(reinterpret_cast<const char*>(geometry.indices32.data()),
                      std::streamsize(geometry.indices32.size() * 4));
    }

    /// The prompt's answers lie either side of the middle, in front of the head.
    void Answer(bool accept)
    {
        // Accept lies 0.1 to the right of the middle and discard 0.1 to the left. The hand is
        // turned first, since the tip's place depends on how the hand is held.
        const glm::vec3 centre(0, -1.1f, 1.375f), right(1, 0, 0);
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
        MoveProbe(Right, centre + (accept ? 0.1f : -0.1f) * right);
        Tap(Right, Button::Trigger);
        Step(2);
    }
};

/// A square of 41 × 41 vertices across the middle of the volume, facing the user.
const MeshGeometry k_wall = MeshGeometry::FromAttributes(TestMeshes::Wall({6, 16, 6}, 20, 40));

// Choosing right goes from split to merge mode, and from merge to delete mode. Down enters brush
// mode, and once there the same direction saves the strokes.
constexpr glm::vec3 k_towardsReset(0, 0, 1), k_towardsBrush(0, 0, -1), k_towardsLeft(-1, 0, 0), k_towardsRight(1, 0, 0);
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, MeshCorrectorTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(MeshCorrectorTest, AnAcceptedSplitStoresBothHalvesAlongTheHandsPlaneAndThenDropsTheSource)
{
    Start({{"ball.obj", k_centre}}, GetParam());
    const double area = Area(ClosedBall(k_centre));
    PickAtPoint(InWorld(k_centre));
    ASSERT_EQ(Logic().GetState(), State::SplitSelected);

    SplitAt(k_centre);
    // Read while the hand still stands where it split, as Answer() moves it away. Column 3 serves
    // below as a point of the plane and column 1 as its normal.
    const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *Hand().GetController());
    ASSERT_TRUE(WaitFor(State::SplitReady));
    EXPECT_TRUE(GetCore().GetConfirmationPrompt()->GetIsShown());
    const auto positive = Set().FindMesh("ball_p.obj"), negative = Set().FindMesh("ball_n.obj");
    ASSERT_TRUE(positive && negative);
    // The source is hidden and not removed, so that a discard can show it again.
    EXPECT_FALSE(Set().FindMesh("ball.obj")->IsVisible());
    SeeWith(Left).Save(GetParam() == VRSelector::Oculus ? "meshcorrector_split_stick" : "meshcorrector_split_wand");
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj")) << "nothing is stored before the accept";
    // The halves are written out before the accept, so that the stored records are held against
    // what the tool made and not against something read back from the store.
    const fs::path made = fs::path(std::getenv("HOME")) / "made";
    fs::create_directories(made);
    for (const MeshPtr& half : {positive, negative})
    {
        ASSERT_TRUE(half->HasCpuData());
        WriteGeometry(half->GetGeometry(), made / half->GetName());
    }

    Answer(true);
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    EXPECT_THAT(StoredNames(), ElementsAre("ball_n.obj", "ball_p.obj"));
    EXPECT_FALSE(Set().FindMesh("ball.obj"));

    // The halves make up the ball, and each lies on its side of the plane that the hand held.
    const glm::mat4 toMesh = glm::inverse(Set().GetMeshWorldTransform(positive));
    // The pose's position has a w of 1 and is moved by the transform, while a w of 0 turns the
    // normal without shifting it. The normal also takes on the transform's scale, so the
    // tolerances below are multiplied by its length.
    const glm::vec3 point = toMesh * pose[3], normal = toMesh * glm::vec4(glm::vec3(pose[1]), 0);
    const MeshGeometry front = *Store().LoadGeometry("ball_p.obj"), back = *Store().LoadGeometry("ball_n.obj");
    // The halves stay open along the cut. A flat cap on each would add 2 × π × 25 to the ball's 4
    // × π × 25, half as much again, and fail this check.
    EXPECT_NEAR((Area(front) + Area(back)) / area, 1, 1e-4);
    EXPECT_NEAR(Area(front) / area, 0.5, 0.1);
    for (int i = 0; i < front.GetVertexCount(); ++i)
        ASSERT_GE(glm::dot(front.GetPosition(i) - point, normal), -1e-3f * glm::length(normal)) << i;
    for (int i = 0; i < back.GetVertexCount(); ++i)
        ASSERT_LE(glm::dot(back.GetPosition(i) - point, normal), 1e-3f * glm::length(normal)) << i;

    // Another program finds the halves as the tool made them, and nothing of the source.
    EXPECT_TRUE(CheckRecords(
        {"halves", CopyDatabase("accepted_meta").string(), "ball.obj", made.string(), "ball_n.obj", "ball_p.obj"}));
}

TEST_F(MeshCorrectorTest, APlaneThatMissesTheMeshReturnsToItsSelectionAndAddsNothing)
{
    Start({{"ball.obj", k_centre}});
    PickAtPoint(InWorld(k_centre));
    // The plane of the level hand, held twice the radius off the centre along its normal.
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    Step(2);
    // The hand's normal in mesh coordinates, read after the steps that let the new orientation
    // reach the tool's controller.
    const glm::vec3 up = glm::inverse(Set().GetWorldTransform()) *
                         glm::vec4(glm::vec3(Hands::GetWorldPose(GetCore(), *Hand().GetController())[1]), 0);
    // Twice the radius is 10 from the centre, 5 beyond the surface, so the whole ball lies on one
    // side of the plane.
    SplitAt(k_centre + 2 * k_radius * glm::normalize(up));
    // There is nothing to accept or discard, so the tool shows no prompt and keeps the mesh
    // selected for another try.
    ASSERT_TRUE(WaitFor(State::SplitSelected));
    EXPECT_FALSE(Set().FindMesh("ball_p.obj") || Set().FindMesh("ball_n.obj"));
    EXPECT_TRUE(Set().FindMesh("ball.obj")->IsVisible());
    EXPECT_FALSE(GetCore().GetConfirmationPrompt()->GetIsShown());
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj"));
}

TEST_P(MeshCorrectorTest, ADiscardedSplitLeavesTheStoredMeshesAsTheyWere)
{
    Start({{"ball.obj", k_centre}}, GetParam());
    const std::optional<MeshGeometry> before = Store().LoadGeometry("ball.obj");
    // Taken before the split, so that all records can be compared afterwards and not just the one
    // geometry.
    const fs::path original = CopyDatabase("before_meta");
    PickAtPoint(InWorld(k_centre));
    SplitAt(k_centre);
    ASSERT_TRUE(WaitFor(State::SplitReady));
    Answer(false);
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj"));
    EXPECT_EQ(Store().LoadGeometry("ball.obj")->vertices, before->vertices);
    EXPECT_FALSE(Set().FindMesh("ball_p.obj"));
    EXPECT_TRUE(Set().FindMesh("ball.obj")->IsVisible());

    EXPECT_TRUE(CheckRecords({"same", CopyDatabase("after_meta").string(), original.string()}))
        << "every key and value as before the split";
}

TEST_F(MeshCorrectorTest, AResultTakesANameNoOtherMeshHasAndLeavesThatMeshAlone)
{
    // One of the names a split would use is taken from the start. The positive half steps aside to
    // ball_p_2.obj, while the negative half still gets the plain ball_n.obj.
    Start({{"ball.obj", k_centre}, {"ball_p.obj", k_farCentre}});
    const std::optional<MeshGeometry> other = Store().LoadGeometry("ball_p.obj");
    PickAtPoint(InWorld(k_centre));
    SplitAt(k_centre);
    ASSERT_TRUE(WaitFor(State::SplitReady));
    Answer(true);
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    EXPECT_THAT(StoredNames(), ElementsAre("ball_n.obj", "ball_p.obj", "ball_p_2.obj"));
    EXPECT_EQ(Store().LoadGeometry("ball_p.obj")->vertices, other->vertices);
}

TEST_F(MeshCorrectorTest, MergeAndDeleteReplaceTheirSourcesOnlyOnceAccepted)
{
    Start({{"ball.obj", k_centre}, {"other.obj", k_farCentre}});
    const int vertexCount = ClosedBall(k_centre).GetVertexCount();
    ChooseRadial(k_towardsRight);
    ASSERT_EQ(Logic().GetState(), State::MergeIdle);
    EXPECT_EQ(RadialLabel(Radial::Left), "Split Mode");

    PickAtPoint(InWorld(k_centre));
    PickAtPoint(InWorld(k_centre));
    EXPECT_EQ(Logic().GetState(), State::MergeFirstSelected) << "the same mesh twice merges nothing";
    PickAtPoint(InWorld(k_farCentre));
    ASSERT_TRUE(WaitFor(State::MergeReady));
    // The merge is ready but not accepted, so the store still holds just the two sources.
    EXPECT_EQ(StoredNames().size(), 2u);
    Answer(true);
    ASSERT_TRUE(WaitFor(State::MergeIdle));
    ASSERT_THAT(StoredNames(), ElementsAre("ball_m.obj"));
    // The merge joins the vertices of both balls without welding any, so their number is exactly
    // twice that of one ball.
    EXPECT_EQ(Store().LoadGeometry("ball_m.obj")->GetVertexCount(), 2 * vertexCount);

    // Delete mode keeps the item above as merge mode left it.
    ChooseRadial(k_towardsRight);
    ASSERT_EQ(Logic().GetState(), State::DeleteIdle);
    EXPECT_EQ(RadialLabel(Radial::Up), "Reset");
    PickAtPoint(InWorld(k_centre));
    ASSERT_EQ(Logic().GetState(), State::DeleteSelected);
    // A refused delete leaves the mesh and returns to the start of the mode, from which the same
    // mesh can be picked again.
    Answer(false);
    EXPECT_EQ(Logic().GetState(), State::DeleteIdle);
    EXPECT_THAT(StoredNames(), ElementsAre("ball_m.obj"));
    PickAtPoint(InWorld(k_centre));
    Answer(true);
    EXPECT_TRUE(StoredNames().empty());
    EXPECT_FALSE(Set().FindMesh("ball_m.obj"));
}

TEST_F(MeshCorrectorTest, AMergeOfMovedMeshesLiesWhereTheyWere)
{
    Start({{"ball.obj", k_centre}, {"other.obj", k_farCentre}});
    const glm::vec3 ballShift(-3, 2, -5), otherShift(4, 0, 3);
    // The transforms move the shown meshes and leave their vertices as stored, so the picks below
    // have to add the shifts.
    Set().FindMesh("ball.obj")->SetTransform(glm::translate(glm::mat4(1), ballShift));
    Set().FindMesh("other.obj")->SetTransform(glm::translate(glm::mat4(1), otherShift));
    Step();
    ChooseRadial(k_towardsRight);
    PickAtPoint(InWorld(k_centre + ballShift));
    PickAtPoint(InWorld(k_farCentre + otherShift));
    ASSERT_TRUE(WaitFor(State::MergeReady));
    Answer(true);
    ASSERT_TRUE(WaitFor(State::MergeIdle));

    // Both balls have short indices, so the second one picked leads, and its transform is the result's.
    const glm::mat4 transform = Store().GetTransform("ball_m.obj");
    EXPECT_EQ(transform, glm::translate(glm::mat4(1), otherShift));
    const MeshGeometry merged = *Store().LoadGeometry("ball_m.obj");
    const int count = ClosedBall(k_centre).GetVertexCount();
    ASSERT_EQ(merged.GetVertexCount(), 2 * count);
    // Averages a run of vertices after the transform, which tells where one of the joined balls
    // lies without matching vertices one by one.
    const auto meanPosition = [](const MeshGeometry& mesh, int begin, int end, const glm::mat4& transform) {
        glm::dvec3 sum(0);
        for (int i = begin; i < end; ++i)
            sum += glm::dvec3(transform * glm::vec4(mesh.GetPosition(i), 1));
        return glm::vec3(sum / double(end - begin));
    };
    const auto shown = [&](glm::vec3 centre, glm::vec3 shift) {
        return meanPosition(ClosedBall(centre), 0, count, glm::translate(glm::mat4(1), shift));
    };
    // The first count vertices are the leader's and the rest belong to the other ball, rewritten
    // to suit the shared transform. That ball was seen around (13, 18, 11), so under the shift (4,
    // 0, 3) its vertices must now lie around (9, 18, 8).
    EXPECT_TRUE(IsAt(meanPosition(merged, 0, count, transform), shown(k_farCentre, otherShift)));
    EXPECT_TRUE(IsAt(meanPosition(merged, count, 2 * count, transform), shown(k_centre, ballShift)));
}

TEST_F(MeshCorrectorTest, ResettingTheToolDuringASplitDropsItsResult)
{
    Start({{"ball.obj", k_centre}});
    PickAtPoint(InWorld(k_centre));
    SplitAt(k_centre);
    // The reset comes before the split's tasks have been waited for. They still run to their end,
    // and what they deliver must not appear as a mesh.
    Logic().ResetTool();
    ASSERT_TRUE(StepUntil([&] { return !Manager().HasPendingTasks(); }));
    Step(3);
    EXPECT_EQ(Logic().GetState(), State::SplitIdle);
    EXPECT_FALSE(Set().FindMesh("ball_p.obj"));
    // An accept after the reset finds no result to store and must leave the source alone.
    Logic().AcceptOperation();
    Step(3);
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj"));
}

TEST_P(MeshCorrectorTest, SavedBrushStrokesRemoveTheVerticesInsideTheSphereAndTheGripRestoresThem)
{
    Start({}, GetParam(), &k_wall);
    ChooseRadial(k_towardsBrush);
    ASSERT_EQ(Logic().GetState(), State::BrushIdle);
    EXPECT_EQ(RadialLabel(Radial::Down), "Save Changes");
    // Off the grid of the wall, whose vertices lie 20 / 40 = 0.5 apart, so that none falls on the
    // edge of the brush; the loop below asserts this.
    const glm::vec3 spot(13.2f, 16, 17.1f);
    PickAtPoint(InWorld(spot));
    ASSERT_EQ(Logic().GetState(), State::BrushSelected);

    // The vertices within the brush, in the mesh's own units.
    const MeshPtr wall = Set().FindMesh("wall.obj");
    const glm::mat4 toMesh = glm::inverse(Set().GetMeshWorldTransform(wall));
    // The scene gives the radius in world units. The length of the transform's first column is the
    // scale to the mesh's units, and with a uniform scale it holds in each direction.
    const float radius =
        Hand().GetComponent<MeshCorrectorToolScene>()->GetBrushRadius() * glm::length(glm::vec3(toMesh[0]));
    int inside = 0;
    for (int i = 0; i < k_wall.GetVertexCount(); ++i)
    {
        const float distance = glm::distance(k_wall.GetPosition(i), spot);
        // Any closer and rounding could decide on which side the tool puts the vertex, which would
        // make the expected count uncertain.
        ASSERT_GT(std::abs(distance - radius), 1e-3f) << "a vertex lies on the sphere";
        inside += distance < radius;
    }
    ASSERT_GT(inside, 2);

    // One press and release at the spot. For a restoring stroke the grip goes down before the
    // trigger, because it decides what the stroke does to the vertices.
    const auto stroke = [&](bool restore) {
        MoveProbe(Right, InWorld(spot));
        if (restore)
            Press(Right, Button::Grip);
        Press(Right, Button::Trigger);
        Step(3);
        Release(Right, Button::Trigger);
        // Held past a click, which on wands switches back to the tool before.
        if (restore)
        {
            Step(60);
            Release(Right, Button::Grip);
        }
        Step(2);
    };
    stroke(false);
    EXPECT_EQ(wall->GetPaintedVertexCount(), inside);
    stroke(true);
    EXPECT_EQ(wall->GetPaintedVertexCount(), 0) << "the grip restores";
    EXPECT_TRUE(Logic().IsErasing());
    stroke(false);
    EXPECT_EQ(wall->GetPaintedVertexCount(), inside);

    // Until now the strokes have just marked vertices. The save takes them out of the stored mesh
    // and of the shown one, which is why both counts are checked below.
    ChooseRadial(k_towardsBrush);
    ASSERT_TRUE(WaitFor(State::BrushIdle));
    const MeshGeometry stored = *Store().LoadGeometry("wall.obj");
    EXPECT_EQ(stored.GetVertexCount(), k_wall.GetVertexCount() - inside);
    for (int i = 0; i < stored.GetVertexCount(); ++i)
        ASSERT_GE(glm::distance(stored.GetPosition(i), spot), radius);
    EXPECT_EQ(wall->GetVertexCount(), stored.GetVertexCount());
}

TEST_F(MeshCorrectorTest, TheDialSizesTheBrushFromItsSmallestToItsLargest)
{
    Start({{"ball.obj", k_centre}});
    const MeshCorrectorToolScene& scene = *Hand().GetComponent<MeshCorrectorToolScene>();
    // Size n has the radius n × 0.0008. The tool starts at size 26, which is 0.0208, and the 50
    // sizes run from 0.0008 to 0.04.
    EXPECT_FLOAT_EQ(scene.GetBrushRadius(), 26 * 0.0008f);
    std::set<float> radii;
    float angle = 0;
    MoveStick(Right, {0.9f, 0});
    // The thumb turns one way throughout, so from the middle the dial has to pass from one end of
    // its range to the other to show all 50 sizes. At 0.2 radians a frame 1500 frames make about
    // 47 turns, a bound in case some size never comes.
    for (int frame = 0; frame < 1500 && radii.size() < 50; ++frame)
    {
        angle += 0.2f;
        MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
        radii.insert(scene.GetBrushRadius());
    }
    MoveStick(Right, {0, 0});
    ASSERT_EQ(radii.size(), 50u);
    EXPECT_FLOAT_EQ(*radii.begin(), 0.0008f);
    EXPECT_FLOAT_EQ(*radii.rbegin(), 0.04f);
}

TEST_F(MeshCorrectorTest, ASplitThatCannotBeSavedKeepsTheSourceAndSaysSo)
{
    Start({{"ball.obj", k_centre}});
    PickAtPoint(InWorld(k_centre));
    SplitAt(k_centre);
    ASSERT_TRUE(WaitFor(State::SplitReady));

    // The manager loses its database, as when the disk is gone.
    const ProjectIO::DBAccessor database = Manager();
    // The manager derives from DBAccessor, so the cast assigns that part alone. The rest of the
    // manager stays as it is while its database is replaced by an empty accessor.
    static_cast<ProjectIO::DBAccessor&>(Manager()) = ProjectIO::DBAccessor();
    Logic().AcceptOperation();
    // A failed save goes back to the ready state and not to the idle one, so the halves are kept
    // and can be accepted again.
    ASSERT_TRUE(WaitFor(State::SplitReady));
    EXPECT_THAT(GetCore().GetHUD()->GetShownText(), testing::HasSubstr("could not be saved"));
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj"));
    EXPECT_TRUE(Set().FindMesh("ball.obj"));

    // With the database back a second accept stores the halves that are already there; no new
    // split is needed.
    static_cast<ProjectIO::DBAccessor&>(Manager()) = database;
    Logic().AcceptOperation();
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    EXPECT_THAT(StoredNames(), ElementsAre("ball_n.obj", "ball_p.obj"));
}

TEST_F(MeshCorrectorTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    Start({{"ball.obj", k_centre}});
    ExpectMenuAndRadialFit("meshcorrector");
    // Brush mode changes texts of the radial menu, such as "Save Changes" on the item below, so
    // the fit is checked again there.
    ChooseRadial(k_towardsBrush);
    ExpectMenuAndRadialFit("meshcorrector-brush");
}

TEST_F(MeshCorrectorTest, ASwitchOfProjectDropsTheStepUnderWayAndWaitsForWorkInProgress)
{
    Start({{"ball.obj", k_centre}});
    PickAtPoint(InWorld(k_centre));
    ASSERT_EQ(Logic().GetState(), State::SplitSelected);
    // With no work under way the cancel takes effect at once, which is why no step comes before
    // the checks.
    Logic().CancelForProjectSwitch();
    EXPECT_EQ(Logic().GetState(), State::SplitIdle);
    EXPECT_TRUE(Logic().GetSelection().empty());

    // While the split is computed the cancel is owed; it drops the result once the split is ready.
    PickAtPoint(InWorld(k_centre));
    SplitAt(k_centre);
    ASSERT_EQ(Logic().GetState(), State::Busy);
    Logic().CancelForProjectSwitch();
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    // A few frames more, so that a result delivered after the return to the idle state would still
    // be noticed.
    Step(3);
    EXPECT_EQ(Logic().GetState(), State::SplitIdle);
    EXPECT_FALSE(Set().FindMesh("ball_p.obj"));
    EXPECT_THAT(StoredNames(), ElementsAre("ball.obj"));
}

namespace
{
/// Names the file in which the child writes its project's path once it has the halves, just before it accepts them.
constexpr const char* k_childVariable = "TEVORAN_KILLED_SPLIT_MARKER";

/// This test again, in a process of its own that plays the child's part. All that the child needs is made before the
/// fork, which leaves it only the exec.
pid_t StartChild(const fs::path& marker)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // The filter names the running test, so the child runs this one and no other.
    const std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    const std::string variable = std::string(k_childVariable) + "=" + marker.string();
    // execve() wants pointers to characters that are not const and a null pointer at the end. They
    // point into strings of this function, which live until after the call.
    std::vector<char*> environment{const_cast<char*>(variable.c_str())};
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    // In the child of a program with threads just async-signal-safe functions may be called before
    // the exec, and execve() and _exit() are among them. A failed fork returns -1, which the
    // caller asserts against.
    const pid_t child = fork();
    if (child == 0)
    {
        execve(program.c_str(), arguments, environment.data());
        // Reached when the exec fails. _exit() ends the child without flushing the buffers or
        // running the exit handlers that it has from the parent.
        _exit(127);
    }
    return child;
}
} // namespace

/// The halves are stored before the source's records go, so a process killed at any moment of the accept leaves the
/// source, or both halves, or all three.
TEST_F(MeshCorrectorTest, AKillDuringAnAcceptedSplitLeavesTheSourceOrBothHalves)
{
    // The child finds the variable set and plays the accept. The parent does not find it and goes
    // on to the rounds below.
    if (const char* marker = std::getenv(k_childVariable))
    {
        // Fine enough that storing the halves takes a while.
        const fs::path file = Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .name = "killed"})
                                  .GetPathToProjectFile();
        Store().StoreGeometry("ball.obj", MeshGeometry::FromAttributes(TestMeshes::Ball(k_centre, k_radius, 400)),
                              {255, 128, 0});
        Volume().ReinjectDB();
        ASSERT_TRUE(StepUntil([&] { return Set().GetMeshes().empty() && !Manager().HasPendingTasks(); }));
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "MeshCorrectorTool");
        Step();
        PickAtPoint(InWorld(k_centre));
        SplitAt(k_centre);
        ASSERT_TRUE(WaitFor(State::SplitReady));
        // The temporary stream is closed at the end of the statement, so the path is in the file
        // before the accept begins.
        std::ofstream(marker) << file.string();
        Answer(true);
        ASSERT_TRUE(WaitFor(State::SplitIdle));
        // Keeps the process alive with its project open until the parent kills it.
        Step(1000000);
        return;
    }

    const fs::path marker = fs::path(std::getenv("HOME")) / "accepting-split";
    // The fixed seed repeats the same delays from run to run; where in the accept they land still
    // depends on the machine.
    std::mt19937 random(7);
    std::set<std::string> outcomes;
    for (int round = 0; round < 8; ++round)
    {
        // The marker of the round before would otherwise let this round kill its child before
        // there was a split to accept.
        fs::remove(marker);
        const pid_t child = StartChild(marker);
        ASSERT_GT(child, 0);
        // The file exists a moment before the path is in it, so its size is checked as well.
        ASSERT_TRUE(StepUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 150)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the killed process is gone, so that it no longer holds the project that is
        // opened next.
        ASSERT_EQ(waitpid(child, &status, 0), child);

        std::string file;
        std::ifstream(marker) >> file;
        Open(fs::path(file));
        std::set<std::string> names;
        for (const auto& [name, box] : Store().ListMeshes())
        {
            ASSERT_TRUE(Store().LoadGeometry(name)) << name << " is whole";
            names.insert(name);
        }
        const bool hasSource = names.contains("ball.obj");
        // Both halves must be there to stand in for the source. One half beside the source passes
        // too, since the source is still whole, and is reported as "source".
        const bool hasHalves = names.contains("ball_p.obj") && names.contains("ball_n.obj");
        EXPECT_TRUE(hasSource || hasHalves) << "round " << round << ": " << names.size() << " meshes";
        outcomes.insert(std::string(hasSource ? "source" : "") + (hasHalves ? "+halves" : ""));
        GetCore().CloseProjects();
        Step();
    }
    // Which outcomes occur is a matter of timing, so they are printed and not asserted.
    for (const std::string& outcome : outcomes)
        std::printf("killed during the accept: %s\n", outcome.c_str());
}

namespace
{
const glm::vec3 k_shift(-3, 2, -5);
const glm::mat4 k_moved = glm::translate(glm::mat4(1), k_shift);

/// A session with one more user, in which the volume's ball has been moved from where its vertices lie.
class MeshCorrectorSession : public WithPeer<MeshCorrectorTest>
{
protected:
    void SetUp() override
    {
        EnterVR();
        Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
        // The ball and its transform are stored before WithPeer::SetUp() adds the other user, so
        // the move is part of what the session starts from and not an edit made in it.
        Store().StoreGeometry("ball.obj", ClosedBall(k_centre), {255, 128, 0});
        Store().PutTransform("ball.obj", k_moved);
        WithPeer::SetUp();
        ASSERT_TRUE(Until([&] { return Set().FindMesh("ball.obj") && Set().GetMeshes().empty(); }));
        GetCore().GetMenuStateMachine()->SelectTool(true, "MeshCorrectorTool");
        Step();
    }

    /// A user written apart, who must come to see exactly these meshes with transforms of their own.
    void ExpectAnotherImplementationSees(const PythonPeer::MeshTransforms& meshes)
    {
        // The callback given to Finish() steps this user and m_peer as well, so that the session
        // goes on while the other process looks at it.
        PythonPeer python(ConfigManager::GetIntVariable("serverUDP"), {}, "", meshes);
        EXPECT_TRUE(python.Finish([&] {
            Step();
            m_peer.Update(k_frameSeconds);
        })) << python.GetOutput();
    }
};
} // namespace

TEST_F(MeshCorrectorSession, AnotherImplementationSeesTheHalvesOfAMovedMeshWhereItWasAndADeletedHalfGone)
{
    ExpectAnotherImplementationSees({{"ball.obj", k_moved}});
    // (16, 16, 16) shifted by (-3, 2, -5) is (13, 18, 11), where the ball is seen, although its
    // vertices are stored around the old centre.
    const glm::vec3 shown = k_centre + k_shift;
    PickAtPoint(InWorld(shown));
    ASSERT_EQ(Logic().GetState(), State::SplitSelected);
    SplitAt(shown);
    // Every mesh follows the session's transforms each frame, so a half would show where the source lay before it was
    // moved until its own transform came back from the server.
    int framesShown = 0;
    ASSERT_TRUE(Until([&] {
        const std::array halves{Set().FindMesh("ball_p.obj"), Set().FindMesh("ball_n.obj")};
        // Frames before the halves appear are passed over. From the first frame with either of
        // them, both must be there and have the source's transform.
        if (!halves[0] && !halves[1])
            return false;
        for (const MeshPtr& half : halves)
        {
            EXPECT_TRUE(half && half->GetTransform() == k_moved) << "in the halves' frame " << framesShown;
        }
        // The count comes first in the condition, so it goes up in each frame with halves. At
        // least 21 such frames are checked, which gives the server time to send transforms back.
        return ++framesShown > 20 && Logic().GetState() == State::SplitReady && !Manager().HasPendingTasks();
    }));
    Answer(true);
    ASSERT_TRUE(WaitFor(State::SplitIdle));
    for (const char* half : {"ball_p.obj", "ball_n.obj"})
        EXPECT_EQ(Store().GetTransform(half), k_moved) << half;
    ExpectAnotherImplementationSees({{"ball_n.obj", k_moved}, {"ball_p.obj", k_moved}});

    // The first choice goes to merge mode and the second to delete mode.
    ChooseRadial(k_towardsRight);
    ChooseRadial(k_towardsRight);
    ASSERT_EQ(Logic().GetState(), State::DeleteIdle);
    PickAtPoint(InWorld(shown));
    ASSERT_EQ(Logic().GetState(), State::DeleteSelected);
    Answer(true);
    // The pick at the centre may hit either half, so the mesh that is left is asked for its name.
    const std::vector<MeshPtr> left = Set().GetMeshListCopy();
    ASSERT_EQ(left.size(), 1u);
    ExpectAnotherImplementationSees({{left[0]->GetName(), k_moved}});
}
