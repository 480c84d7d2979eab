// Assisted tracing: the helper graph over candidate points, the paths through it and the temporary trace.

#include "foundation/swcmanager/swcmanager.h"
#include "foundation/voxels/autoannotation/autocounting/kdtree.h"

#include <boost/graph/astar_search.hpp>

#include <iostream>
#include <limits>
#include <unordered_set>

namespace
{
struct PointHash
{
    size_t operator()(const point_t& point) const
    {
        size_t hash = point.size();
        for (const double coordinate : point)
            hash = hash * 1000003u ^ std::hash<double>()(coordinate);
        return hash;
    }
};

/// The straight-line distance to the goal, over the goal's coordinates.
class DistanceToGoal : public boost::astar_heuristic<SWCManager::HelperGraph, double>
{
public:
    DistanceToGoal(const pointVec& nodes, size_t goal) : m_nodes(&nodes), m_goal(goal) {}

    double operator()(size_t vertex) const
    {
        const point_t& goal = m_nodes->at(m_goal);
        double sum = 0;
        for (size_t i = 0; i < goal.size(); ++i)
        {
            const double d = m_nodes->at(vertex).at(i) - goal[i];
            sum += d * d;
        }
        return std::sqrt(sum);
    }

private:
    const pointVec* m_nodes;
    size_t m_goal;
};

struct GoalReached
{
};

class StopAtGoal : public boost::default_astar_visitor
{
public:
    explicit StopAtGoal(size_t goal) : m_goal(goal) {}

    template <class Graph>
    void examine_vertex(size_t vertex, const Graph&) const
    {
        if (vertex == m_goal)
            throw GoalReached();
    }

private:
    size_t m_goal;
};

/// Helper nodes by position, the first of equal ones kept.
std::unordered_map<point_t, uint64_t, PointHash> IndexNodes(const pointVec& nodes)
{
    std::unordered_map<point_t, uint64_t, PointHash> index;
    index.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        index.emplace(nodes[i], i);
    return index;
}

double Distance(const point_t& a, const point_t& b)
{
    return std::sqrt(KDTree::Distance2(a, b));
}
} // namespace

glm::vec3 SWCManager::HelperPosition(uint64_t index) const
{
    if (index >= m_helperNodes.size() || m_helperNodes[index].size() < 3)
        return glm::vec3(0.0f);
    const point_t& node = m_helperNodes[index];
    return {float(node[0]), float(node[1]), float(node[2])};
}

void SWCManager::SetHelperNodes(pointVec& nodes)
{
    std::lock_guard lock(m_mutex);
    m_helperNodes = nodes;
}

int64_t SWCManager::InsertHelperNode(glm::vec3 position)
{
    point_t point;
    {
        std::lock_guard lock(m_mutex);
        const glm::vec3 local = WorldToSkeleton(position);
        point = {local.x, local.y, local.z};
        m_helperNodes.push_back(point);
    }
    return int64_t(GetHelperNodeIndex(point));
}

uint64_t SWCManager::GetHelperNodeIndex(point_t point)
{
    const auto found = std::ranges::find(m_helperNodes, point);
    return uint64_t(found - m_helperNodes.begin());
}

int64_t SWCManager::RecalculateHelperGraph()
{
    std::lock_guard lock(m_mutex);
    m_numberOfNodesCalculated = 0;
    std::cout << "Total points in kdPoints : " << m_helperNodes.size() << std::endl;

    const KDTree tree(m_helperNodes);
    const auto indexOf = IndexNodes(m_helperNodes);
    m_helperGraph = HelperGraph(m_helperNodes.size());
    const double radius = m_helperGraphRadius;
    for (const point_t& point : m_helperNodes)
    {
        const uint64_t a = indexOf.at(point);
        for (const uint64_t neighbour : tree.NeighborhoodIndices(point, radius))
        {
            const point_t& other = m_helperNodes[neighbour];
            if (other == point)
                continue;
            const uint64_t b = indexOf.at(other);
            boost::add_edge(b, a, Distance(point, other), m_helperGraph);
            m_helperEdges.push_back(b | (a << 32));
        }
        ++m_numberOfNodesCalculated;
    }
    return int64_t(m_helperEdges.size());
}

bool SWCManager::ComputeShortestPath(const std::vector<int64_t>& ids, bool onTheFly)
{
    if (ids.size() < 2)
        return false;
    const size_t start = size_t(ids[ids.size() - 2]);
    const size_t goal = size_t(ids.back());
    const size_t count = boost::num_vertices(m_helperGraph);
    const bool isSearchable = start < count && goal < count && start < m_helperNodes.size() &&
                              goal < m_helperNodes.size() && !m_isDirectLinkingEnabled;

    std::vector<int64_t> path;
    if (isSearchable)
    {
        std::vector<size_t> predecessors(count);
        std::vector<double> distances(count, std::numeric_limits<double>::max());
        std::vector<double> costs(count, std::numeric_limits<double>::max());
        try
        {
            boost::astar_search(m_helperGraph, start, DistanceToGoal(m_helperNodes, goal),
                                boost::predecessor_map(predecessors.data())
                                    .distance_map(distances.data())
                                    .rank_map(costs.data())
                                    .visitor(StopAtGoal(goal)));
        }
        catch (const GoalReached&)
        {
            for (size_t v = goal;; v = predecessors[v])
            {
                path.push_back(int64_t(v));
                if (predecessors[v] == v)
                    break;
            }
        }
    }

    std::lock_guard lock(m_mutex);
    std::vector<TracePoint>& trace = onTheFly ? m_onTheFlyTrace : m_tempTrace;
    if (onTheFly)
        trace.clear();
    const size_t before = trace.size();
    const bool isFound = !path.empty();
    if (isFound)
    {
        std::unordered_set<int64_t> present;
        for (const TracePoint& point : trace)
            present.insert(point.helperIndex);
        for (const int64_t v : path)
            if (present.insert(v).second)
                trace.push_back({v, HelperPosition(uint64_t(v))});
        std::reverse(trace.begin() + std::ptrdiff_t(before), trace.end());
    }
    else
    {
        trace.push_back({int64_t(start), HelperPosition(start)});
        trace.push_back({int64_t(goal), HelperPosition(goal)});
    }
    if (!onTheFly)
        m_tempTraceSegments.push_back(int64_t(trace.size() - before));
    return isFound;
}

void SWCManager::TempTracingToSWC(int type)
{
    constexpr float k_newRadius = 1;
    const auto vertexAt = [this](const glm::vec3& position) -> const SWCP::Vertex* {
        for (const SWCP::Vertex& vertex : m_skeleton.GetGraph().vertices)
            if (glm::vec3(float(vertex.x), float(vertex.y), float(vertex.z)) == position)
                return &vertex;
        return nullptr;
    };
    const auto reuseOrInsert = [&](const glm::vec3& position) {
        const SWCP::Vertex* existing = vertexAt(position);
        return existing ? existing->id : InsertPoint(position, k_newRadius, type);
    };

    int64_t previous = 0;
    for (size_t i = 0;; ++i)
    {
        glm::vec3 a;
        glm::vec3 b;
        size_t count;
        {
            std::lock_guard lock(m_mutex);
            count = m_tempTrace.size();
            if (i + 1 >= count)
                break;
            a = m_tempTrace[i].position;
            b = m_tempTrace[i + 1].position;
        }

        int64_t parent;
        int64_t child;
        if (i == 0)
        {
            parent = reuseOrInsert(a);
            child = reuseOrInsert(b);
        }
        else
        {
            parent = previous;
            child = i + 2 == count ? reuseOrInsert(b) : InsertPoint(b, k_newRadius, type);
        }
        InsertEdge(child, parent);
        previous = child;
    }
    ClearTempTrace();
}

void SWCManager::UndoTempTrace()
{
    std::lock_guard lock(m_mutex);
    if (m_tempTraceSegments.empty())
        return;
    size_t count = size_t(m_tempTraceSegments.back());
    m_tempTraceSegments.pop_back();
    if (count > m_tempTrace.size())
    {
        m_tempTraceSegments.clear();
        count = m_tempTrace.size();
    }
    m_tempTrace.resize(m_tempTrace.size() - count);
}

bool SWCManager::IsTempTraceEmpty()
{
    return m_tempTrace.empty();
}

void SWCManager::SetHoveredNode(bool hovered, glm::vec3 position)
{
    m_isNodeHovered = hovered;
    m_hoveredNodePosition = position;
}

void SWCManager::ClearHelperGraph()
{
    {
        std::lock_guard lock(m_mutex);
        m_helperEdges.clear();
        m_helperGraph = HelperGraph();
        m_helperNodes.clear();
    }
    ClearTempTrace();
    ClearOnTheFlyTrace();
}

void SWCManager::ClearOnTheFlyTrace()
{
    std::lock_guard lock(m_mutex);
    m_onTheFlyTrace.clear();
}

void SWCManager::ClearTempTrace()
{
    std::lock_guard lock(m_mutex);
    m_tempTrace.clear();
    m_tempTraceSegments.clear();
}
