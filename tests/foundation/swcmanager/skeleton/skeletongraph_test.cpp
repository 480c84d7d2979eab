/*
 * Exercises SkeletonGraph on its own, with small graphs handed over through Replace. The tests
 * change the edges with Remove and Join, then read components, neighbours, positions and leaf
 * state back to see that they still agree with the graph. The last test fixes the order and the
 * parent numbers that export relies on.
 */
#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include <gmock/gmock.h>

namespace
{
/// A chain 0 - 1 - 2 - 3 and a lone vertex 7.
SkeletonGraph Chain()
{
    SWCP::Graph graph;
    for (const int64_t id : {0, 1, 2, 3, 7})
        graph.vertices.emplace_back(id, 3, double(id), 0.0, 0.0, 1.0f);
    graph.edges = {{0, 1}, {1, 2}, {2, 3}};
    SkeletonGraph skeleton;
    skeleton.Replace(graph);
    return skeleton;
}

int64_t ComponentOf(const SkeletonGraph& skeleton, int64_t id) { return skeleton.GetComponents().Of(id); }
} // namespace

TEST(SkeletonGraph, RemovingAnInnerVertexSplitsItsComponent)
{
    SkeletonGraph skeleton = Chain();
    ASSERT_EQ(ComponentOf(skeleton, 0), ComponentOf(skeleton, 3));
    ASSERT_NE(ComponentOf(skeleton, 0), ComponentOf(skeleton, 7));

    // Edges 0-1 and 1-2 go with the vertex and are returned, which leaves three components: 0
    // alone, 2 with 3, and 7.
    const std::vector<SWCP::Edge> removed = skeleton.Remove(1);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_EQ(skeleton.Find(1), nullptr);
    EXPECT_NE(ComponentOf(skeleton, 0), ComponentOf(skeleton, 2));
    EXPECT_EQ(ComponentOf(skeleton, 2), ComponentOf(skeleton, 3));
    EXPECT_TRUE(skeleton.NeighboursOf(0).empty());
    EXPECT_THAT(skeleton.NeighboursOf(2), testing::ElementsAre(3));
    EXPECT_EQ(skeleton.PositionOf(3), glm::vec3(3, 0, 0)) << "the vertex moved into the hole is still found";
    EXPECT_TRUE(skeleton.Remove(1).empty());
}

TEST(SkeletonGraph, JoinMergesComponentsAndRefusesLoopsOnlyWhenAsked)
{
    SkeletonGraph skeleton = Chain();
    // 3 already reaches 0 through 2 and 1, so with the last argument true this edge would close a
    // loop and is refused.
    EXPECT_FALSE(skeleton.Join(3, 0, true));
    EXPECT_EQ(skeleton.GetGraph().edges.size(), 3u);
    EXPECT_FALSE(skeleton.Join(3, 42, false)) << "an end that is not in the graph";

    EXPECT_TRUE(skeleton.Join(7, 3, true));
    EXPECT_EQ(ComponentOf(skeleton, 7), ComponentOf(skeleton, 0));
    // 7 has the single neighbour 3, while 3 now has both 2 and 7.
    EXPECT_TRUE(skeleton.IsLeaf(7));
    EXPECT_FALSE(skeleton.IsLeaf(3));

    EXPECT_TRUE(skeleton.Join(3, 0, false));
    EXPECT_EQ(skeleton.GetGraph().edges.size(), 5u);
}

TEST(SkeletonGraph, NumbersEachComponentDepthFirstFromItsFirstMember)
{
    SWCP::Graph graph;
    for (const int64_t id : {10, 11, 12, 13})
        graph.vertices.emplace_back(id, 3, 0.0, 0.0, 0.0, 1.0f);
    // 10 branches into 11 and 13; 12 hangs off 11.
    graph.edges = {{10, 11}, {11, 12}, {10, 13}};
    SkeletonGraph skeleton;
    skeleton.Replace(graph);

    const std::vector<SkeletonGraph::NumberedComponent> components = skeleton.NumberedComponents();
    ASSERT_EQ(components.size(), 1u);
    std::vector<int64_t> order;
    for (const SWCP::Vertex& vertex : components[0].vertices)
        order.push_back(vertex.id);
    EXPECT_THAT(order, testing::ElementsAre(10, 11, 12, 13));
    // Parents are given as one-based places in the vertex order, not as ids: 12 has parent 2, the
    // place of 11, and 13 goes back to 1, the place of 10.
    EXPECT_THAT(components[0].parents, testing::ElementsAre(-1, 1, 2, 1));
    EXPECT_THAT(skeleton.NumberComponents(), testing::ElementsAre(testing::Pair(10, 1), testing::Pair(11, 2),
                                                                  testing::Pair(12, 3), testing::Pair(13, 4)));
}
