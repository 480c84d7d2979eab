#pragma once

#include "foundation/swcmanager/skeleton/components.h"
#include "foundation/swcmanager/swcp/swcgraph.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

/// A neuron skeleton in memory: its vertices and edges, the look-ups over them and its connected components. Plain
/// data: it knows no database, no file and no scene, and is not thread-safe; positions are in the units it was given.
class SkeletonGraph
{
public:
    /// A component in the depth-first order of the exports, with the 1-based number of each vertex's parent (-1 for
    /// the root).
    struct NumberedComponent
    {
        std::vector<SWCP::Vertex> vertices;
        std::vector<int64_t> parents;
    };

    using VisitedSet = std::map<int64_t, bool>;

    /// Takes the graph's vertices and edges, keeping the meta lines, and rebuilds the look-ups and the components.
    void Replace(SWCP::Graph graph);

    const SWCP::Graph& GetGraph() const { return m_graph; }
    const std::map<int64_t, std::vector<int64_t>>& GetAdjacency() const { return m_adjacency; }
    const SWCComponents& GetComponents() const { return m_components; }
    /// Both ends of each edge, as indices into the vertices.
    const std::vector<std::pair<int64_t, int64_t>>& GetEdgeIndices() const { return m_edgeIndices; }

    /// Null for an id that is not in the graph.
    const SWCP::Vertex* Find(int64_t id) const;
    SWCP::Vertex* Find(int64_t id);
    /// The origin for an id that is not in the graph.
    glm::vec3 PositionOf(int64_t id) const;
    /// Empty for an id that is not in the graph.
    const std::vector<int64_t>& NeighboursOf(int64_t id) const;
    bool IsLeaf(int64_t id) const;

    /// One past the largest id in the graph; the ids of the graphs that `Replace` took the place of count too.
    int64_t NextId() const;
    /// Adds a vertex of no component and no edges.
    void Add(const SWCP::Vertex& vertex);
    /// Joins `child` to `parent`, merging their components. Refused, and false, when `refuseLoops` is set and both
    /// already share a component, or when either is not in the graph.
    bool Join(int64_t child, int64_t parent, bool refuseLoops);
    /// Removes the vertex and its edges, and splits its component. Returns the edges that were removed.
    std::vector<SWCP::Edge> Remove(int64_t id);

    /// Depth-first walks from `vertex` that do not enter `skip` and mark what they reach in `visited`. `Paint` also
    /// puts what it reaches into `component`; `Collect` appends it in preorder to `out`, with the 1-based number of
    /// its parent in `parents`, counting from `parentNumber`.
    void Walk(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t skip) const;
    void Paint(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t component, int64_t skip);
    void Collect(const SWCP::Vertex& vertex, VisitedSet& visited, int64_t skip, std::vector<SWCP::Vertex>& out,
                 int64_t parentNumber, std::map<int64_t, int64_t>& parents) const;

    /// Every component with members, each from its first member.
    std::vector<NumberedComponent> NumberedComponents() const;
    /// The number of each vertex within its component, as the exports write it.
    std::map<int64_t, int64_t> NumberComponents() const;

private:
    void RebuildLookups();
    void RecomputeComponents();

    SWCP::Graph m_graph;
    /// Entries of ids that are gone stay, so that they still count for the next id; look-ups check the id they find.
    std::map<int64_t, int32_t> m_vertexIndex;
    std::map<int64_t, std::vector<int64_t>> m_adjacency;
    std::vector<std::pair<int64_t, int64_t>> m_edgeIndices;
    SWCComponents m_components;
};
