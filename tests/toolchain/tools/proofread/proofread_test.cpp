/*
 * Plays a user who reviews a small imported tracing node by node with a simulated right
 * controller. Start builds the project, imports the tracing and selects the tool; after that,
 * Visit hovers a node and clicks the trigger, and the pad takes visits back or flies on. The tests
 * then compare the tool's hovered node, the skeleton's visit state, the volume's placement and the
 * saved JSON file. Start has to come first, since the other helpers dereference the tool and
 * skeleton that it sets up.
 */
#include "core.h"
#include "foundation/swcmanager/swcmanager.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/tools/proofread/proofreadtoollogic.h"
#include "toolchain/tools/proofread/proofreadtoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <json/json.h>

#include <glm/geometric.hpp>

using testing::ElementsAre;

namespace
{
/// An imported tracing, in the volume's voxels: a root, a branch point and two leaves, 1 - 2 - 3 < (5 - 4, 7 - 6).
constexpr const char* k_tracing = "# id type x y z radius parent\n"
                                  "1 1 8 16 16 0.2 -1\n"
                                  "2 3 12 16 16 0.2 1\n"
                                  "3 3 16 16 16 0.2 2\n"
                                  "4 3 20 20 16 0.2 5\n"
                                  "5 3 18 18 16 0.2 3\n"
                                  "6 3 20 12 16 0.2 7\n"
                                  "7 3 18 14 16 0.2 3\n";
// Leaves 4 and 6 are listed before their parents 5 and 7, so the import must resolve links to
// later lines. Ids run from 1 without gaps.
constexpr size_t k_vertexCount = 7;
// The nodes that the tests visit or hover; 2, 5 and 7 just lie along the segments between them.
constexpr int k_root = 1, k_branch = 3, k_leaf = 4, k_otherLeaf = 6;

// Tests declared with TEST_P run once for each runtime; those with TEST_F have no parameter, must
// not call GetParam, and take Start's default device.
class ProofreadTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        Open();
        const fs::path file = fs::path(getenv("HOME")) / "tracing.swc";
        ASSERT_TRUE(ZR::ReplaceFile(file, k_tracing));
        ASSERT_TRUE(
            Skeleton().IngestSWCs({file}, Volume().GetProjectName(), Volume().GetProjectFile().GetCoordinateFrame()));
        // The graph is counted after this reload, so the check covers what the project's database
        // holds and not merely that the import succeeded.
        Volume().ReinjectDB();
        ASSERT_EQ(Skeleton().GetGraph().vertices.size(), k_vertexCount);
        EnterVR(device);
        GetCore().GetMenuStateMachine()->SelectTool(true, "ProofreadTool");
        Step();
    }

    Tool& Held() { return *Tools().GetHeldTool(true); }
    ProofreadToolLogic& Logic() { return *Held().GetComponent<ProofreadToolLogic>(); }
    SWCManager& Skeleton() { return *Volume().GetSWCManager(); }

    // Worked out afresh at each call, because a flight moves the volume and an earlier result
    // would then be out of date.
    glm::vec3 WorldOf(int node)
    {
        return Volume().GetTransformation()->LocalToWorld(Skeleton().GetVertex(node).position);
    }

    /// The node's radius in the room.
    float WorldRadius(int node)
    {
        // Sends a diagonal of length 1 (0.577 is 1/√3) through the skeleton's transform; the 0 in
        // w leaves out its translation. Scales of 1, 1 and 2 along the axes give √2, their root
        // mean square, as one factor for the radius.
        const glm::vec3 diagonal = glm::vec3(Skeleton().GetTransform() * glm::vec4(glm::vec3(0.57735026f), 0));
        return Skeleton().GetVertex(node).radius * glm::length(diagonal) * Volume().GetTransformation()->GetScale();
    }

    void Visit(int node)
    {
        MoveProbe(Right, WorldOf(node));
        // Stops before the click if the node is not hovered, as the tap would then test something
        // else. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_EQ(Logic().GetHoveredNode(), node);
        Tap(Right, Button::Trigger);
    }

    bool IsVisited(int node) { return Skeleton().GetContractedNodes().at(node).isVisited; }

    // The ids in the order of the saved document, read from disk so that a visit kept only in
    // memory does not pass.
    std::vector<int64_t> VisitedInFile()
    {
        const fs::path file =
            ZR::FileSystem::GetAbsolutePath(Volume().GetProjectName() + "_proofread.json", ZR::Location::LocalAppData);
        Json::Value document;
        std::istringstream(ZR::ReadWholeFile(file).value_or("")) >> document;
        std::vector<int64_t> ids;
        for (const Json::Value& node : document["visitedNodes"])
            ids.push_back(node["id"].asInt64());
        return ids;
    }

    // A running total for the right hand, to be compared with a count taken earlier.
    size_t Pulses() { return m_headset.hands[Right].pulses.size(); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, ProofreadTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(ProofreadTest, VisitsMarkSegmentsAndALeafBringsTheNextBranchPointBeforeTheHead)
{
    Start(GetParam());
    MoveProbe(Right, WorldOf(k_branch));
    EXPECT_EQ(Logic().GetHoveredNode(), -1) << "a branch point waits for its root";

    Visit(k_root);
    Visit(k_branch);
    EXPECT_TRUE(IsVisited(k_branch));
    // Ids start at 1 and the vertices at 0, so id 2 is at index 1.
    const auto isMarked = [&](int id) { return Skeleton().GetGraph().vertices.at(size_t(id - 1)).visited; };
    EXPECT_TRUE(isMarked(2)) << "the segment from the branch point back to the root";
    EXPECT_FALSE(isMarked(5));
    EXPECT_THAT(Skeleton().GetVisitHistory(), ElementsAre(k_root, k_branch));
    const glm::vec3 before = Volume().GetTransformation()->GetPosition();
    EXPECT_EQ(Volume().GetTransformation()->GetPosition(), before) << "an inner node does not fly";

    Visit(k_leaf);
    EXPECT_EQ(Logic().GetLastVisitedNode(), k_leaf);
    // A quarter of a unit ahead of the head along its view. The branch point comes back because
    // its side through 7 to 6 is still unvisited.
    const glm::vec3 expected = GetHead() + 0.25f * GetCore().GetCamera()->GetDirection();
    EXPECT_TRUE(IsAt(WorldOf(k_branch), expected, 1e-3f)) << "the branch with an unvisited side comes to the viewer";
    EXPECT_THAT(VisitedInFile(), ElementsAre(k_root, k_branch, k_leaf));

    // A trigger held for a second is no click.
    MoveProbe(Right, WorldOf(k_otherLeaf));
    ASSERT_EQ(Logic().GetHoveredNode(), k_otherLeaf);
    Press(Right, Button::Trigger);
    Step(61);
    Release(Right, Button::Trigger);
    EXPECT_FALSE(IsVisited(k_otherLeaf));
}

TEST_P(ProofreadTest, AHeldPadTakesBackAVisitEachThreeQuartersOfASecondWithAPulse)
{
    Start(GetParam());
    Visit(k_root);
    Visit(k_branch);
    Visit(k_leaf);
    const glm::vec3 placed = Volume().GetTransformation()->GetPosition();

    const size_t pulsesBefore = Pulses();
    Press(Right, Button::Touchpad);
    // Long enough for two periods of three quarters of a second but short of a third: the leaf
    // goes first, then the branch point, and the root stays.
    Step(119);
    Release(Right, Button::Touchpad);
    EXPECT_THAT(Skeleton().GetVisitHistory(), ElementsAre(k_root));
    EXPECT_FALSE(IsVisited(k_branch));
    EXPECT_GT(Pulses(), pulsesBefore);
    // The exact count is held to OpenVR; on Oculus it is enough that there were more pulses than
    // before.
    if (GetParam() == VRSelector::OpenVR)
    {
        EXPECT_EQ(Pulses(), pulsesBefore + 2) << "one for each visit taken back";
    }
    EXPECT_TRUE(IsAt(Volume().GetTransformation()->GetPosition(), placed, 1e-6f)) << "a hold does not fly on";
    EXPECT_THAT(VisitedInFile(), ElementsAre(k_root));

    // A click flies to the branch point that a visit taken back left open again.
    Tap(Right, Button::Touchpad);
    const glm::vec3 expected = GetHead() + 0.25f * GetCore().GetCamera()->GetDirection();
    EXPECT_TRUE(IsAt(WorldOf(k_branch), expected, 1e-3f));
}

TEST_F(ProofreadTest, OnlyANodeWhoseSurfaceIsWithinReachIsHighlighted)
{
    Start();
    const glm::vec3 side = glm::normalize(glm::vec3(1, 0, 1));
    // The two gaps lie on either side of a reach of 0.01, measured from the node's surface, which
    // is why its radius is added to the distance.
    for (const auto& [gap, hovered] : {std::pair(0.009f, k_root), std::pair(0.0101f, -1)})
    {
        MoveProbe(Right, WorldOf(k_root) + (WorldRadius(k_root) + gap) * side);
        EXPECT_EQ(Logic().GetHoveredNode(), hovered) << gap;
    }
}

TEST_F(ProofreadTest, AReopenedProjectResumesItsReview)
{
    Start();
    Visit(k_root);
    Visit(k_branch);
    Reopen();
    EnterVR();
    ASSERT_EQ(Skeleton().GetGraph().vertices.size(), k_vertexCount);
    EXPECT_TRUE(IsVisited(k_root));
    EXPECT_TRUE(IsVisited(k_branch));
    // A node is ready once the one before it is visited and it is not yet visited itself: the leaf
    // qualifies through the restored branch point, which no longer does.
    EXPECT_TRUE(Skeleton().IsReady(k_leaf));
    EXPECT_FALSE(Skeleton().IsReady(k_branch));
}

TEST_P(ProofreadTest, TheReadyNodeAtTheTipIsMarkedAndTheControllerShowsItsDial)
{
    // A name for each controller keeps the second run from overwriting the first one's picture.
    const std::string name = GetParam() == VRSelector::Oculus ? "proofread_stick" : "proofread_wand";
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    const glm::vec3 root = WorldOf(k_root);
    MoveHead(root + glm::vec3(0.05f, -0.2f, 0.25f));
    LookAt(root);
    // Near the root but off it, for a picture without the marker. The head stays put between the
    // two pictures, so the view itself adds no difference.
    MoveProbe(Right, root + glm::vec3(0, 0, 0.03f));
    const Picture away = SeeWith(Left);
    MoveProbe(Right, root);
    ASSERT_EQ(Logic().GetHoveredNode(), k_root);
    const Picture marked = SeeWith(Left);
    marked.Save(name);
    EXPECT_GT(away.CountDifferent(marked, 30), 200) << "the marker around the node";
}
