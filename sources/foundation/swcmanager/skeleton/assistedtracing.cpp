/*
 * Joins helper nodes within a radius into a weighted graph, searches it with A* and gathers the
 * paths found into traces. One index ties the parts together: it addresses a node, its position,
 * its graph vertex and the helper index of a trace point. Build works on its own list of nodes and
 * Install swaps the finished network in, so a search can go on over an older one. SetNodes and
 * AddNode leave the network as it is, and new nodes take part in paths only after another build is
 * installed.
 */
#include "foundation/swcmanager/skeleton/assistedtracing.h"

#include "foundation/voxels/autoannotation/autocounting/kdtree.h"
#include "zrframework/zrlog.h"

#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Lets a whole coordinate vector serve as the key of a hash map, where only exactly equal points
// meet.
struct PointHash
{
    size_t operator()(const AssistedTracing::Point& point) const
    {
        size_t hash = point.size();
        for (const double coordinate : point)
            hash = hash * 1000003u ^ std::hash<double>()(coordinate);
        return hash;
    }
};

/// The straight-line distance to the goal, over the goal's coordinates.
class DistanceToGoal : public boost::astar_heuristic<AssistedTracing::HelperGraph, double>
{
public:
    DistanceToGoal(const std::vector<AssistedTracing::Point>& nodes, size_t goal) : m_nodes(&nodes), m_goal(goal) {}

    // Edges weigh their straight length, so this estimate does not exceed the length of a route
    // and A* finds the shortest one. A node with fewer coordinates than the goal makes `at` throw.
    double operator()(size_t vertex) const
    {
        const AssistedTracing::Point& goal = m_nodes->at(m_goal);
        double sum = 0;
        for (size_t i = 0; i < goal.size(); ++i)
        {
            const double d = m_nodes->at(vertex).at(i) - goal[i];
            sum += d * d;
        }
        return std::sqrt(sum);
    }

private:
    // Boost copies the heuristic, and the copies share this list, which must outlive the search.
    const std::vector<AssistedTracing::Point>* m_nodes;
    size_t m_goal;
};

// Carries no data: throwing it is the way to leave a Boost search early, and FindPath catches it.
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
        // A vertex is examined when it leaves the queue, and by then the goal's predecessors are
        // settled. Stopping at its discovery could still miss a shorter way.
        if (vertex == m_goal)
            throw GoalReached();
    }

private:
    size_t m_goal;
};

/// Helper nodes by position, the first of equal ones kept.
std::unordered_map<AssistedTracing::Point, uint64_t, PointHash> IndexNodes(
    const std::vector<AssistedTracing::Point>& nodes)
{
    std::unordered_map<AssistedTracing::Point, uint64_t, PointHash> index;
    index.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        index.emplace(nodes[i], i);
    return index;
}

double Distance(const AssistedTracing::Point& a, const AssistedTracing::Point& b)
{
    return std::sqrt(KDTree::Distance2(a, b));
}

glm::vec3 PositionOfPoint(const AssistedTracing::Point& node)
{
    // A point with too few coordinates still gets a position, which keeps both lists equally long
    // and their indices aligned.
    if (node.size() < 3)
        return glm::vec3(0.0f);
    return {float(node[0]), float(node[1]), float(node[2])};
}
} // namespace

uint64_t AssistedTracing::IndexOf(const Point& point) const
{
    return uint64_t(std::ranges::find(*m_nodes, point) - m_nodes->begin());
}

void AssistedTracing::SetNodes(std::vector<Point> nodes)
{
    m_nodes = std::make_shared<const std::vector<Point>>(std::move(nodes));
    std::vector<glm::vec3> positions;
    positions.reserve(m_nodes->size());
    for (const Point& node : *m_nodes)
        positions.push_back(PositionOfPoint(node));
    m_positions = std::make_shared<const std::vector<glm::vec3>>(std::move(positions));
}

void AssistedTracing::AddNode(Point point)
{
    // A reader may still hold the old lists, so the new node goes into copies.
    std::vector<glm::vec3> positions = *m_positions;
    // Must come before the point is moved into the node list below.
    positions.push_back(PositionOfPoint(point));
    m_positions = std::make_shared<const std::vector<glm::vec3>>(std::move(positions));
    auto nodes = std::make_shared<std::vector<Point>>(*m_nodes);
    nodes->push_back(std::move(point));
    m_nodes = std::move(nodes);
}

glm::vec3 AssistedTracing::PositionOf(uint64_t index) const
{
    return index < m_positions->size() ? (*m_positions)[index] : glm::vec3(0.0f);
}

int64_t AssistedTracing::Recalculate(double radius)
{
    // With a stop flag that stays false Build does not return null, so the network can be
    // dereferenced right after it is installed.
    const std::atomic<bool> never = false;
    Install(Build(*m_nodes, radius, m_nodesDone, never));
    return int64_t(m_network->edges.size());
}

AssistedTracing::NetworkPtr AssistedTracing::Build(std::vector<Point> nodes, double radius, std::atomic<uint64_t>& done,
                                                   const std::atomic<bool>& stop)
{
    done = 0;
    Print(LogInfo, "Joining %zu helper nodes", nodes.size());

    auto network = std::make_shared<Network>();
    const KDTree tree(nodes);
    const auto indexOf = IndexNodes(nodes);
    network->graph = HelperGraph(nodes.size());
    for (const Point& point : nodes)
    {
        if (stop)
            return nullptr;
        // Equal points resolve to the index of the first, as in IndexOf, so a later duplicate
        // stays a vertex without edges.
        const uint64_t a = indexOf.at(point);
        for (const uint64_t neighbour : tree.NeighborhoodIndices(point, radius))
        {
            const Point& other = nodes[neighbour];
            const uint64_t b = indexOf.at(other);
            // Each pair once, from its first node.
            if (other == point || b <= a)
                continue;
            boost::add_edge(b, a, Distance(point, other), network->graph);
            // The smaller index takes the high half: nodes 2 and 5 give 5 + 2 * 2^32 = 8589934597.
            // Indices must therefore fit 32 bits.
            network->edges.push_back(b | (a << 32));
        }
        ++done;
    }
    network->nodes = std::move(nodes);
    return network;
}

std::vector<int64_t> AssistedTracing::FindPath(const Network& network, size_t start, size_t goal)
{
    std::vector<int64_t> path;
    const size_t count = boost::num_vertices(network.graph);
    if (start >= count || goal >= count || start >= network.nodes.size() || goal >= network.nodes.size())
        return path;

    std::vector<size_t> predecessors(count);
    std::vector<double> distances(count, std::numeric_limits<double>::max());
    std::vector<double> costs(count, std::numeric_limits<double>::max());
    try
    {
        boost::astar_search(network.graph, start, DistanceToGoal(network.nodes, goal),
                            boost::predecessor_map(predecessors.data())
                                .distance_map(distances.data())
                                .rank_map(costs.data())
                                .visitor(StopAtGoal(goal)));
    }
    catch (const GoalReached&)
    {
        // The search makes each vertex its own predecessor at first and the start stays so, which
        // ends this walk. A way from 0 over 4 to 7 gives {7, 4, 0}. If the goal is never examined,
        // nothing is thrown and the path stays empty.
        for (size_t v = goal;; v = predecessors[v])
        {
            path.push_back(int64_t(v));
            if (predecessors[v] == v)
                break;
        }
    }
    return path;
}

void AssistedTracing::AddSegment(size_t start, size_t goal, const std::vector<int64_t>& path, bool onTheFly)
{
    std::vector<TracePoint>& trace = onTheFly ? m_onTheFlyTrace : m_tempTrace;
    if (onTheFly)
        trace.clear();
    const size_t before = trace.size();
    if (!path.empty())
    {
        std::unordered_set<int64_t> present;
        for (const TracePoint& point : trace)
            present.insert(point.helperIndex);
        // Nodes already in the trace are skipped, so consecutive segments share their joint. With
        // {1, 2} in the trace, the path {4, 3, 2} adds 4 and 3, and the reversal below makes it
        // {1, 2, 3, 4}.
        for (const int64_t v : path)
            if (present.insert(v).second)
                trace.push_back({v, PositionOf(uint64_t(v))});
        std::reverse(trace.begin() + std::ptrdiff_t(before), trace.end());
    }
    else
    {
        trace.push_back({int64_t(start), PositionOf(start)});
        trace.push_back({int64_t(goal), PositionOf(goal)});
    }
    // Counts the points really added, 2 in the example above, so that UndoTempSegment leaves the
    // shared joint in place.
    if (!onTheFly)
        m_tempTraceSegments.push_back(int64_t(trace.size() - before));
}

void AssistedTracing::UndoTempSegment()
{
    if (m_tempTraceSegments.empty())
        return;
    size_t count = size_t(m_tempTraceSegments.back());
    m_tempTraceSegments.pop_back();
    // A count larger than the trace would make the subtraction below wrap around, so the whole
    // trace and its counts go instead.
    if (count > m_tempTrace.size())
    {
        m_tempTraceSegments.clear();
        count = m_tempTrace.size();
    }
    m_tempTrace.resize(m_tempTrace.size() - count);
}

void AssistedTracing::ClearGraph()
{
    // A new network replaces the old one, because a search may still hold that. The traces stay,
    // with the positions copied into them.
    m_network = std::make_shared<Network>();
    SetNodes({});
}

void AssistedTracing::ClearTempTrace()
{
    m_tempTrace.clear();
    m_tempTraceSegments.clear();
}
