/*
 * Walks a skeleton graph through its roots, branch points and leaves, marking what has been
 * reviewed and offering the nodes that come next. Restart builds the entries afresh, Visit marks
 * the way back to the parent node, and Rebuild adapts the entries after an edit to the graph. The
 * walk is given the skeleton once, so a test can edit it and then rebuild.
 */
#include "foundation/swcmanager/skeleton/proofreadingwalk.h"

#include <gmock/gmock.h>

namespace
{
using testing::ElementsAre;
using testing::Pair;

/// A tree 1 - 2 - 3 < (4 - 5, 6) from the root 1, a ring 10 - 11 - 12 - 10 that no vertex roots, and a lone vertex 20.
SkeletonGraph Neuron()
{
    SWCP::Graph graph;
    for (const int64_t id : {1, 2, 3, 4, 5, 6, 10, 11, 12, 20})
        graph.vertices.emplace_back(id, 3, double(id), 0.0, 0.0, 1.0f);
    graph.edges = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {3, 6}, {10, 11}, {11, 12}, {12, 10}};
    SkeletonGraph skeleton;
    skeleton.Replace(graph);
    return skeleton;
}

// The ids come out in ascending order, as the walk's entries do, so the expectations can list them
// in sequence.
std::vector<int64_t> Ready(const ProofreadingWalk& walk)
{
    std::vector<int64_t> ready;
    for (const auto& [id, entry] : walk.GetEntries())
        if (walk.IsReady(id))
            ready.push_back(id);
    return ready;
}

std::vector<int64_t> Marked(const ProofreadingWalk& walk, const SkeletonGraph& skeleton)
{
    std::vector<int64_t> marked;
    for (const SWCP::Vertex& vertex : skeleton.GetGraph().vertices)
        if (walk.IsMarked(vertex.id))
            marked.push_back(vertex.id);
    return marked;
}

// The parent vertex is the next one on the way to the root, the parent node the next entry. For 5
// these are 4 and 3, as 4 is passed over.
auto Link(int64_t parentVertex, int64_t parentNode)
{
    return testing::AllOf(testing::Field(&ProofreadingWalk::Entry::parentVertex, parentVertex),
                          testing::Field(&ProofreadingWalk::Entry::parentNode, parentNode));
}
} // namespace

TEST(ProofreadingWalk, ContractsToRootsBranchPointsAndLeaves)
{
    SkeletonGraph skeleton = Neuron();
    ProofreadingWalk walk(skeleton);
    walk.Restart();
    // Vertices 2, 4, 11 and 12 lie within segments and get no entry. The ring has no natural end,
    // so 10 serves as its root.
    EXPECT_THAT(walk.GetEntries(), ElementsAre(Pair(1, Link(-1, -1)), Pair(3, Link(2, 1)), Pair(5, Link(4, 3)),
                                               Pair(6, Link(3, 3)), Pair(10, Link(-1, -1)), Pair(20, Link(-1, -1))));
    EXPECT_THAT(Ready(walk), ElementsAre(1, 10, 20)) << "only the roots, until they are visited";
}

TEST(ProofreadingWalk, AVisitMarksTheSegmentToItsParentNodeAndReadiesTheNodesBeyond)
{
    SkeletonGraph skeleton = Neuron();
    ProofreadingWalk walk(skeleton);
    walk.Restart();
    walk.Visit(1);
    EXPECT_THAT(Ready(walk), ElementsAre(3, 10, 20));
    walk.Visit(3);
    EXPECT_THAT(Marked(walk, skeleton), ElementsAre(1, 2, 3));
    EXPECT_THAT(Ready(walk), ElementsAre(5, 6, 10, 20));
    walk.Visit(5);
    EXPECT_THAT(Marked(walk, skeleton), ElementsAre(1, 2, 3, 4, 5));
    // The visit to 5 finished one branch, but 6 is still unmarked, so the walk returns to 3.
    EXPECT_EQ(walk.NextToVisit(), 3) << "the branch point still has an unmarked branch";

    // Visits are undone from the latest backwards. Taking back 5 also unmarks 4, which only that
    // visit had marked.
    EXPECT_TRUE(walk.TakeBackLastVisit());
    EXPECT_THAT(Marked(walk, skeleton), ElementsAre(1, 2, 3));
    EXPECT_THAT(Ready(walk), ElementsAre(5, 6, 10, 20));
    EXPECT_TRUE(walk.TakeBackLastVisit());
    EXPECT_THAT(Ready(walk), ElementsAre(3, 10, 20));
    EXPECT_FALSE(walk.TakeBackLastVisit()) << "a root's visit stays";
    EXPECT_EQ(walk.GetVisitHistory().size(), 1u);
}

TEST(ProofreadingWalk, ContractsAgainAfterAnEditKeepingTheVisitsOfWhatAreStillNodes)
{
    SkeletonGraph skeleton = Neuron();
    ProofreadingWalk walk(skeleton);
    walk.Restart();
    walk.Visit(1);
    walk.Visit(3);
    walk.Visit(6);

    skeleton.Add(SWCP::Vertex(7, 3, 7.0, 0.0, 0.0, 1.0f));
    // The new vertex makes 6 an inner one, so its entry and its visit disappear. Vertex 7 takes
    // its place as an unvisited leaf, ready at once because 3 is still visited.
    ASSERT_TRUE(skeleton.Join(7, 6, true));
    walk.Rebuild();
    EXPECT_FALSE(walk.GetEntries().contains(6)) << "a vertex of degree 2 is no node";
    EXPECT_THAT(walk.GetEntries().at(7), Link(6, 3));
    EXPECT_TRUE(walk.GetEntries().at(3).isVisited);
    EXPECT_THAT(Ready(walk), ElementsAre(5, 7, 10, 20));

    // Unlike Rebuild, this also forgets the visits that would still apply.
    walk.Restart();
    EXPECT_THAT(Ready(walk), ElementsAre(1, 10, 20)) << "a new skeleton starts its review afresh";
    EXPECT_TRUE(walk.GetVisitHistory().empty());
}
