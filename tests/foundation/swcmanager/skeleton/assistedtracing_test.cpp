/*
 * Links nearby nodes with helper edges, searches paths along them and collects the results as
 * segments of a temporary trace. Nodes come first, then the edges, since a path can only follow
 * edges already calculated.
 */
#include "foundation/swcmanager/skeleton/assistedtracing.h"

#include <gmock/gmock.h>

namespace
{
/// Four nodes a unit apart on the x axis, and one far away.
const std::vector<AssistedTracing::Point> k_line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {50, 0, 0}};
} // namespace

TEST(AssistedTracing, RecalculatingReplacesTheHelperEdges)
{
    AssistedTracing tracing;
    tracing.SetNodes(k_line);
    // The reach of 1.5 spans neighbours 1 apart but not nodes 2 apart, and leaves the far node
    // without an edge.
    const int64_t edges = tracing.Recalculate(1.5);
    EXPECT_EQ(edges, 3) << "each of the three neighbouring pairs, once";
    EXPECT_EQ(tracing.Recalculate(1.5), edges);
    EXPECT_EQ(tracing.GetHelperEdges().size(), size_t(edges));
    EXPECT_EQ(tracing.GetNodesDone(), 5u);
}

TEST(AssistedTracing, TracesAlongThePathOrElseJoinsTheTwoEnds)
{
    AssistedTracing tracing;
    tracing.SetNodes(k_line);
    tracing.Recalculate(1.5);

    const std::vector<int64_t> path = tracing.FindPath(0, 3);
    // The path runs from the goal back to the start, while the segment is stored from start to
    // goal.
    EXPECT_THAT(path, testing::ElementsAre(3, 2, 1, 0));
    tracing.AddSegment(0, 3, path, false);
    EXPECT_TRUE(tracing.FindPath(0, 4).empty());
    tracing.AddSegment(3, 4, {}, false);

    std::vector<int64_t> indices;
    for (const AssistedTracing::TracePoint& point : tracing.GetTempTrace())
        indices.push_back(point.helperIndex);
    // Node 3 appears twice because each segment keeps both of its ends. Undoing the last one
    // therefore removes two points.
    EXPECT_THAT(indices, testing::ElementsAre(0, 1, 2, 3, 3, 4));
    EXPECT_EQ(tracing.GetTempTrace().back().position, glm::vec3(50, 0, 0));

    tracing.UndoTempSegment();
    EXPECT_EQ(tracing.GetTempTrace().size(), 4u);
    EXPECT_TRUE(tracing.FindPath(0, 9).empty()) << "a node out of range";
}
