/*
 * Keeps a vertex and edge list together with the look-ups and component membership derived from
 * it. Replace rebuilds everything derived, while Add, Join and Remove patch what they touch, and
 * Remove then rebuilds the look-ups as well. Walk, Paint and Collect share one iterative traversal
 * and differ only in what they do on entering a vertex: mark it, also assign its component, or
 * also number it for export. They follow the adjacency lists, so these must be current before
 * components are painted or numbered.
 */
#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include "foundation/swcmanager/skeleton/swcframes.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
/// Depth-first preorder over the adjacency lists, without recursion, so that a long chain cannot exhaust the stack.
/// `enter(from, id)` is asked for each neighbour of `from` in list order, and says whether the walk goes into it. The
/// start skips `skip`; every deeper vertex skips what `skipOf` gives for it.
template <class Enter, class SkipOf>
void WalkPreorder(const std::map<int64_t, std::vector<int64_t>>& adjacency, int64_t start, int64_t skip, Enter&& enter,
                  SkipOf&& skipOf)
{
    // Static because a Level keeps a pointer to its list, which has to outlive the lambda that
    // made it.
    static const std::vector<int64_t> k_none;
    // One suspended vertex of the walk. `next` is where its neighbour list resumes once the branch
    // below it is done, which is what a recursive call would have kept on the stack.
    struct Level
    {
        int64_t id;
        const std::vector<int64_t>* neighbours;
        size_t next;
        int64_t skip;
    };
    const auto levelOf = [&](int64_t id, int64_t skipped) {
        const auto found = adjacency.find(id);
        return Level{id, found == adjacency.end() ? &k_none : &found->second, 0, skipped};
    };

    std::vector<Level> stack{levelOf(start, skip)};
    while (!stack.empty())
    {
        Level& level = stack.back();
        if (level.next == level.neighbours->size())
        {
            stack.pop_back();
            continue;
        }
        // `next` moves on before the push, since push_back may reallocate the stack and leave
        // `level` dangling. Nothing reads `level` after that point.
        const int64_t neighbour = (*level.neighbours)[level.next++];
        if (neighbour != level.skip && enter(level.id, neighbour))
            stack.push_back(levelOf(neighbour, skipOf(neighbour)));
    }
}
} // namespace

void SkeletonGraph::Replace(SWCP::Graph graph)
{
    m_graph.vertices = std::move(graph.vertices);
    m_graph.edges = std::move(graph.edges);
    // The look-ups come first: painting the components reads the adjacency lists and calls Find.
    RebuildLookups();
    RecomputeComponents();
}

const SWCP::Vertex* SkeletonGraph::Find(int64_t id) const
{
    const auto found = m_vertexIndex.find(id);
    // An entry left from a replaced graph may point past the end or at a vertex with another id.
    // With three vertices now, an old entry 9 at index 9 fails here, and an old entry 5 at index 1
    // fails the id check below.
    if (found == m_vertexIndex.end() || size_t(found->second) >= m_graph.vertices.size())
        return nullptr;
    const SWCP::Vertex& vertex = m_graph.vertices[found->second];
    return vertex.id == id ? &vertex : nullptr;
}

SWCP::Vertex* SkeletonGraph::Find(int64_t id) { return const_cast<SWCP::Vertex*>(std::as_const(*this).Find(id)); }

glm::vec3 SkeletonGraph::PositionOf(int64_t id) const
{
    const SWCP::Vertex* vertex = Find(id);
    return vertex ? SWCFrames::PositionOf(*vertex) : glm::vec3(0.0f);
}

const std::vector<int64_t>& SkeletonGraph::NeighboursOf(int64_t id) const
{
    static const std::vector<int64_t> k_none;
    const auto found = m_adjacency.find(id);
    return found == m_adjacency.end() ? k_none : found->second;
}

// Counts list entries, so an isolated vertex is no leaf, and neither is one whose single neighbour
// is joined to it by two edges.
bool SkeletonGraph::IsLeaf(int64_t id) const { return NeighboursOf(id).size() == 1; }

// The map is ordered, so its last key is the largest. After a graph with ids 0 to 9 is replaced by
// one with ids 0 to 2, the answer is still 10. Remove does erase its entry, so removing the
// largest id can lower the answer.
int64_t SkeletonGraph::NextId() const { return m_vertexIndex.empty() ? 0 : m_vertexIndex.rbegin()->first + 1; }

void SkeletonGraph::Add(const SWCP::Vertex& vertex)
{
    m_graph.vertices.push_back(vertex);
    m_vertexIndex[vertex.id] = int32_t(m_graph.vertices.size() - 1);
}

void SkeletonGraph::RebuildLookups()
{
    for (size_t i = 0; i < m_graph.vertices.size(); ++i)
        m_vertexIndex[m_graph.vertices[i].id] = int32_t(i);

    m_edgeIndices.clear();
    m_adjacency.clear();
    for (const SWCP::Edge& edge : m_graph.edges)
    {
        // An edge with a missing end stays in the graph's edge list but gets no indices and no
        // adjacency, so no walk crosses it and the index list can be shorter than the edge list.
        if (!Find(edge.idParent) || !Find(edge.idChild))
            continue;
        m_edgeIndices.emplace_back(m_vertexIndex[edge.idChild], m_vertexIndex[edge.idParent]);
        m_adjacency[edge.idChild].push_back(edge.idParent);
        m_adjacency[edge.idParent].push_back(edge.idChild);
    }
}

// Each vertex not yet reached starts a new component and paints everything connected to it, so an
// isolated vertex ends up in a component of its own.
void SkeletonGraph::RecomputeComponents()
{
    m_components.Clear();
    VisitedSet visited;
    for (const SWCP::Vertex& vertex : m_graph.vertices)
    {
        if (visited[vertex.id])
            continue;
        visited[vertex.id] = true;
        const int64_t component = m_components.NewComponent();
        m_components.Assign(vertex.id, component);
        Paint(vertex, visited, component, vertex.id);
    }
}

// Component 0 means none. All checks that can refuse come before the first change, so a false
// return leaves the graph as it was.
bool SkeletonGraph::Join(int64_t child, int64_t parent, bool refuseLoops)
{
    if (!Find(child) || !Find(parent))
        return false;

    const int64_t ofChild = m_components.Of(child);
    const int64_t ofParent = m_components.Of(parent);
    if (ofChild != 0 && ofParent == 0)
        m_components.Assign(parent, ofChild);
    else if (ofChild == 0 && ofParent != 0)
        m_components.Assign(child, ofParent);
    else if (ofChild == 0 && ofParent == 0)
    {
        const int64_t component = m_components.NewComponent();
        m_components.Assign(parent, component);
        m_components.Assign(child, component);
    }
    else if (ofChild == ofParent)
    {
        if (refuseLoops)
            return false;
    }
    else
    {
        // The smaller side is relabelled, which keeps the number of reassignments low. With 5
        // vertices on the child's side and 3 on the parent's, the 3 move; on a tie the child's
        // side moves.
        const bool childSurvives = m_components.Size(ofChild) > m_components.Size(ofParent);
        const int64_t survivor = childSurvives ? ofChild : ofParent;
        for (const int64_t id : m_components.Members(childSurvives ? ofParent : ofChild))
            m_components.Assign(id, survivor);
    }

    m_graph.edges.emplace_back(parent, child);
    m_edgeIndices.emplace_back(m_vertexIndex[parent], m_vertexIndex[child]);
    m_adjacency[child].push_back(parent);
    m_adjacency[parent].push_back(child);
    return true;
}

std::vector<SWCP::Edge> SkeletonGraph::Remove(int64_t id)
{
    std::vector<SWCP::Edge> removed;
    if (!Find(id))
        return removed;
    // A copy, because the vertex's own list is erased below while its neighbours are still needed
    // to unlink and repaint them.
    const std::vector<int64_t> neighbours = NeighboursOf(id);

    const size_t index = size_t(m_vertexIndex[id]);
    // The last vertex fills the gap, so nothing else shifts, but the order of the vertices
    // changes. When the removed vertex was itself the last, the index test below skips the update.
    m_graph.vertices[index] = m_graph.vertices.back();
    m_graph.vertices.pop_back();
    if (index < m_graph.vertices.size())
        m_vertexIndex[m_graph.vertices[index].id] = int32_t(index);

    for (size_t i = 0; i < m_graph.edges.size();)
    {
        const SWCP::Edge edge = m_graph.edges[i];
        if (edge.idParent != id && edge.idChild != id)
        {
            ++i;
            continue;
        }
        // `i` stays put here, because the edge just moved into this slot has not been examined
        // yet.
        m_graph.edges[i] = m_graph.edges.back();
        m_graph.edges.pop_back();
        removed.push_back(edge);
    }

    m_adjacency.erase(id);
    for (const int64_t neighbour : neighbours)
    {
        std::vector<int64_t>& list = m_adjacency[neighbour];
        if (const auto found = std::ranges::find(list, id); found != list.end())
            list.erase(found);
    }
    m_vertexIndex.erase(id);
    m_components.Detach(id);

    // Every side but the last gets a new component; sides still joined elsewhere end up in the one painted last.
    for (size_t i = 0; neighbours.size() >= 2 && i + 1 < neighbours.size(); ++i)
    {
        const SWCP::Vertex* side = Find(neighbours[i]);
        if (!side)
            continue;
        // A fresh set for each side, so that a later side repaints vertices an earlier one
        // reached. With neighbours a, b and c held together only by the removed vertex, a and b
        // get new components and c keeps the old one.
        VisitedSet visited{{id, true}};
        const int64_t component = m_components.NewComponent();
        m_components.Assign(side->id, component);
        Paint(*side, visited, component, id);
    }
    // The removals moved vertices and edges to other positions, so the index pairs have to be
    // built again.
    RebuildLookups();
    return removed;
}

void SkeletonGraph::Walk(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t skip) const
{
    const auto enter = [&](int64_t, int64_t id) {
        const SWCP::Vertex* next = Find(id);
        if (!next || visited[next->id])
            return false;
        visited[next->id] = true;
        return true;
    };
    WalkPreorder(m_adjacency, vertex.id, skip, enter, [skip](int64_t) { return skip; });
}

// The start is neither marked nor assigned here; the callers assign it before painting.
void SkeletonGraph::Paint(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t component, int64_t skip)
{
    const auto enter = [&](int64_t, int64_t id) {
        const SWCP::Vertex* next = Find(id);
        if (!next || visited[next->id])
            return false;
        visited[next->id] = true;
        m_components.Assign(next->id, component);
        return true;
    };
    WalkPreorder(m_adjacency, vertex.id, skip, enter, [skip](int64_t) { return skip; });
}

// A vertex's number is the size of `out` just after it is appended, so anything already in `out`
// counts. With root 7 already in `out` as number 1, neighbours 3 and 9 and a vertex 5 beyond 3,
// the order is 7, 3, 5, 9 and the parent numbers of the last three are 1, 2 and 1.
void SkeletonGraph::Collect(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t skip,
                            std::vector<SWCP::Vertex>& out, int64_t parentNumber,
                            std::map<int64_t, int64_t>& parents) const
{
    std::unordered_map<int64_t, int64_t> numbers{{vertex.id, parentNumber}};
    const auto enter = [&](int64_t from, int64_t id) {
        const SWCP::Vertex* next = Find(id);
        if (!next || visited[next->id])
            return false;
        visited[next->id] = true;
        out.push_back(*next);
        parents[id] = numbers[from];
        numbers[id] = int64_t(out.size());
        return true;
    };
    WalkPreorder(m_adjacency, vertex.id, skip, enter, [](int64_t id) { return id; });
}

std::vector<SkeletonGraph::NumberedComponent> SkeletonGraph::NumberedComponents() const
{
    std::vector<NumberedComponent> components;
    for (const int64_t component : m_components.NonEmpty())
    {
        const SWCP::Vertex* root = Find(m_components.Members(component).front());
        if (!root)
            continue;
        NumberedComponent numbered;
        VisitedSet visited{{root->id, true}};
        std::map<int64_t, int64_t> parents{{root->id, -1}};
        numbered.vertices.push_back(*root);
        Collect(*root, visited, root->id, numbered.vertices, 1, parents);
        for (const SWCP::Vertex& vertex : numbered.vertices)
            numbered.parents.push_back(parents[vertex.id]);
        components.push_back(std::move(numbered));
    }
    return components;
}

// Numbering restarts at 1 in each component, so a number identifies a vertex only together with
// its component.
std::map<int64_t, int64_t> SkeletonGraph::NumberComponents() const
{
    std::map<int64_t, int64_t> numbers;
    for (const NumberedComponent& component : NumberedComponents())
        for (size_t i = 0; i < component.vertices.size(); ++i)
            numbers[component.vertices[i].id] = int64_t(i + 1);
    return numbers;
}
