#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "projects/transformation/itransformation.h"
#include "statesync/statebuffer.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/drawing/drawingfixture.h"
#include "toolchain/tooltest.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    /// A session shows what it has opened, so the volume is opened as the menus would, for both users.
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
        ASSERT_TRUE(App().OpenProjectByPath(TestVolume{.voxelSize = {0.5f, 1, 2}}.Write().string()));
        ASSERT_TRUE(Until([&] { return GetCore().GetProject() != nullptr; }));
        // Until the volume has its place in the room, the tip's project coordinates are the room's.
        ASSERT_TRUE(Until([&] { return Volume().GetTransformation()->GetScale() < 0.5f; }));
        Step(10);
        ASSERT_TRUE(GetCore().GetProject());
        TakeTool();
    }
};
} // namespace

TEST_F(SharedDrawing, ThePeerGetsTheNodesAsTheyAreMadeAndTheColourCycleSkipsTheEraser)
{
    const int own = Own().GetUserId();
    std::vector<Records::DrawingNode> received;
    const auto receive = [&] {
        const std::vector nodes = m_peerWorld.m_buffer.GetSlot(StateSync::Sections::DrawingPoints);
        if (size_t(own) < nodes.size() && nodes[own].command == Records::NodeCommand::AddPoint &&
            (received.empty() || !(received.back() == nodes[own])))
            received.push_back(nodes[own]);
    };
    MoveProbe(Right, k_start);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Until([&] {
        receive();
        return !received.empty();
    })) << "the first node, before the stroke ends";
    for (int i = 1; i <= 30; ++i)
    {
        MoveProbe(Right, k_start + k_along * (float(i) / 30));
        Until([&] {
            receive();
            return true;
        });
    }
    const DrawingManager::Stroke sent = Logic().GetStroke();
    Release(Right, Button::Trigger);
    ASSERT_EQ(Strokes().size(), 1u);
    // Each node the peer saw is one the tool made, in its order.
    auto next = sent.begin();
    for (const Records::DrawingNode& node : received)
    {
        next = std::find(next, sent.end(), node);
        ASSERT_NE(next, sent.end());
    }

    auto& radial = *Hand().GetComponent<Radial>();
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Next Color");
    Drawing().SetColorIndex(k_violet, true);
    Choose({1, 0, 0});
    EXPECT_EQ(Drawing().GetColorIndex(true), 0) << "Violet is followed by Red";
    Choose({-1, 0, 0});
    EXPECT_EQ(Drawing().GetColorIndex(true), k_violet);
}
