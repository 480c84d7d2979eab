/*
 * Draws with a second user in the session and checks that strokes stay whole on both sides. In one
 * test the tool's nodes travel to the peer, whose world is read after each move; in the other the
 * peer sends points and clears of its own while a local stroke is in progress. The fixture enters
 * VR and sets up the peer before it opens the project for both, and takes the tool last.
 */
#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "projects/transformation/itransformation.h"
#include "statesync/statebuffer.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/drawing/drawingfixture.h"
#include "toolchain/tooltest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Radial = RadialMenuComponent;
constexpr int k_violet = 6;
} // namespace

namespace
{
class SharedDrawing : public DrawingFixture<WithPeer<ToolTest>>
{
protected:
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
        // Until the volume has its place in the room, the tip's project coordinates are the room's.
        OpenForBoth(TestVolume{.voxelSize = {0.5f, 1, 2}});
        Step(10);
        // A fatal failure in SetUp keeps the test body from running without a project.
        ASSERT_TRUE(GetCore().GetProject());
        TakeTool();
    }
};
} // namespace

TEST_F(SharedDrawing, ThePeerGetsAFastStrokeWholeInOrderAndTheColourCycleSkipsTheEraser)
{
    const uint32_t own = uint32_t(Own().GetUserId());
    std::vector<Records::DrawingNode> received;
    // Appends whatever the peer's world holds at the call, so the same arrivals must not be read
    // twice; they would be in the list twice and it would no longer equal the sent stroke.
    const auto receive = [&] {
        for (const auto& [slot, node] : m_peerWorld.m_arrivedDrawingNodes)
            if (slot == own && node.command == Records::NodeCommand::AddPoint)
                received.push_back(node);
    };

    // The tip moves more than a project unit a frame, so the tool makes a node for most moves, several in each
    // tick of the server, and the peer, which looks every other frame, often takes several snapshots at once.
    constexpr int k_moves = 40;
    // Forty steps of 0.025 centred on k_start: x runs from -0.65 to 0.35.
    const glm::vec3 step(0.025f, 0, 0), from = k_start - step * float(k_moves / 2);
    MoveProbe(Right, from);
    Press(Right, Button::Trigger);
    for (int i = 1; i <= k_moves; ++i)
    {
        MoveProbe(Right, from + step * float(i));
        m_peer.Update(AppTest::k_frameSeconds);
        receive();
    }
    Release(Right, Button::Trigger);
    ASSERT_EQ(Strokes().size(), 1u);
    const DrawingManager::Stroke& sent = Strokes().back();
    EXPECT_GE(sent.size(), size_t(k_moves / 2)) << "a node for most moves";
    EXPECT_TRUE(Until([&] {
        receive();
        return received.size() >= sent.size();
    }));
    // Compares order and content, so a lost, doubled or swapped node fails.
    EXPECT_EQ(received, sent);

    auto& radial = *Hand().GetComponent<Radial>();
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Next Color");
    Drawing().SetColorIndex(k_violet, true);
    Choose({1, 0, 0});
    EXPECT_EQ(Drawing().GetColorIndex(true), 0) << "Violet is followed by Red";
    Choose({-1, 0, 0});
    EXPECT_EQ(Drawing().GetColorIndex(true), k_violet);
}

TEST_F(SharedDrawing, APeerDrawingAndClearingDuringAStrokeLeavesItWhole)
{
    MoveProbe(Right, k_start);
    Press(Right, Button::Trigger);
    for (int i = 1; i <= 20; ++i)
    {
        MoveProbe(Right, k_start + k_along * (float(i) / 20));
        const float x = float(i);
        m_peer.UpdateDrawingPoints({.position = {x, 0, 0}, .command = Records::NodeCommand::AddPoint});
        // Clears after points 5, 10, 15 and 20, all sent while the trigger is down.
        if (i % 5 == 0)
            m_peer.UpdateDrawingPoints({.command = Records::NodeCommand::Clear});
        Until([] { return true; });
    }
    // Copied while the stroke is still in the tool's logic, before the release hands it over.
    const DrawingManager::Stroke drawn = Logic().GetStroke();
    Release(Right, Button::Trigger);
    ASSERT_EQ(Strokes().size(), 1u);
    EXPECT_EQ(Strokes()[0], drawn);
}
