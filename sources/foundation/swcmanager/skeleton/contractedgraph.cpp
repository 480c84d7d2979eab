/*
 * Walks the skeleton breadth-first from its roots and carries along, for each vertex, the last
 * node passed. When the walk reaches another node, that value and the vertex just left become its
 * link, so the vertices of degree 2 in between drop out.
 */
#include "foundation/swcmanager/skeleton/contractedgraph.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace
{
class Contraction
{
public:
    explicit Contraction(const SkeletonGraph& skeleton) : m_skeleton(skeleton) {}

    std::map<int64_t, ContractedLink> Run()
    {
        std::unordered_set<int64_t> children;
        for (const SWCP::Edge& edge : m_skeleton.GetGraph().edges)
            children.insert(edge.idChild);
        for (const SWCP::Vertex& vertex : m_skeleton.GetGraph().vertices)
            if (!children.contains(vertex.id))
                WalkFrom(vertex.id);
        // Vertices reached above return at once; what remains has no root of its own, and its
        // first vertex becomes one.
        for (const SWCP::Vertex& vertex : m_skeleton.GetGraph().vertices)
            WalkFrom(vertex.id);
        // Moves the result out, so an instance serves for one run.
        return std::move(m_nodes);
    }

private:
    bool IsNode(int64_t id) const { return m_skeleton.NeighboursOf(id).size() != 2; }

    void WalkFrom(int64_t root)
    {
        if (!m_lastNode.try_emplace(root, root).second)
            return;
        m_nodes[root] = {};
        std::deque<int64_t> queue{root};
        while (!queue.empty())
        {
            const int64_t at = queue.front();
            queue.pop_front();
            const int64_t lastNode = m_lastNode.at(at);
            for (const int64_t next : m_skeleton.NeighboursOf(at))
            {
                const bool isNode = IsNode(next);
                if (!m_lastNode.try_emplace(next, isNode ? next : lastNode).second)
                    continue;
                // In the chain 1-2-3-4 walked from 1, node 4 gets the parent vertex 3 and the
                // parent node 1.
                if (isNode)
                    m_nodes[next] = {at, lastNode};
                queue.push_back(next);
            }
        }
    }

    const SkeletonGraph& m_skeleton;
    /// For each vertex reached, the nearest node at or before it on the way from its root.
    std::unordered_map<int64_t, int64_t> m_lastNode;
    std::map<int64_t, ContractedLink> m_nodes;
};
} // namespace

std::map<int64_t, ContractedLink> ContractSkeleton(const SkeletonGraph& skeleton)
{
    return Contraction(skeleton).Run();
}
