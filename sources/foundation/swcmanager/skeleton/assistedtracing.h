#pragma once

#include <boost/graph/adjacency_list.hpp>
#include <glm/glm.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/// Assisted tracing: a helper graph that joins candidate points closer than a radius, the shortest paths through it,
/// and the two traces made of them: the on-the-fly one, which follows the hand, and the temporary one, which gathers
/// segments until it becomes part of the skeleton. Plain data and not thread-safe, but for the progress of a `Build`,
/// which another thread may read, and the network it builds, which is shared and never changed once built.
class AssistedTracing
{
public:
    /// The coordinates of a helper node.
    using Point = std::vector<double>;
    using HelperGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                              boost::property<boost::edge_weight_t, double>>;

    /// A point of a trace over the helper graph.
    struct TracePoint
    {
        int64_t helperIndex = 0;
        glm::vec3 position{0.0f};
    };

    /// The helper graph and the nodes it was built of.
    struct Network
    {
        std::vector<Point> nodes;
        HelperGraph graph;
        /// Each edge as two 32-bit node indices in one word.
        std::vector<uint64_t> edges;
    };
    using NetworkPtr = std::shared_ptr<const Network>;

    /// Positions of the nodes, as `PositionOf` gives them. Never null, and never changed once made, so a reader may
    /// keep one after letting go of whatever guards this object.
    using PositionsPtr = std::shared_ptr<const std::vector<glm::vec3>>;

    void SetNodes(std::vector<Point> nodes);
    void AddNode(Point point);
    /// The first node at exactly this point, or the number of nodes.
    uint64_t IndexOf(const Point& point) const;
    /// The origin for an index out of range.
    glm::vec3 PositionOf(uint64_t index) const;
    const std::vector<Point>& GetNodes() const { return *m_nodes; }
    /// The nodes as they are now, never changed afterwards, so a reader may keep them after letting go of whatever
    /// guards this object.
    const std::shared_ptr<const std::vector<Point>>& GetSharedNodes() const { return m_nodes; }
    const PositionsPtr& GetPositions() const { return m_positions; }

    /// Joins every two nodes within `radius` and replaces the graph. Returns the number of helper edges, one a pair.
    int64_t Recalculate(double radius);
    /// Joins every two of `nodes` within `radius`, counting the nodes done in `done`. Any thread. Null if `stop` was
    /// set before it ended.
    static NetworkPtr Build(std::vector<Point> nodes, double radius, std::atomic<uint64_t>& done,
                            const std::atomic<bool>& stop);
    void Install(NetworkPtr network) { m_network = std::move(network); }
    /// Never null.
    const NetworkPtr& GetNetwork() const { return m_network; }
    /// How many nodes the running or last `Recalculate` has joined.
    uint64_t GetNodesDone() const { return m_nodesDone; }
    std::atomic<uint64_t>& GetNodesDoneCounter() { return m_nodesDone; }
    /// The nodes from `start` to `goal` along the graph, goal first; empty without a path.
    std::vector<int64_t> FindPath(size_t start, size_t goal) const { return FindPath(*m_network, start, goal); }
    static std::vector<int64_t> FindPath(const Network& network, size_t start, size_t goal);
    /// Appends a segment from `start` to `goal` to a trace: the path found, or else the two nodes alone. The
    /// on-the-fly trace holds only its latest segment.
    void AddSegment(size_t start, size_t goal, const std::vector<int64_t>& path, bool onTheFly);
    /// Takes the last segment off the temporary trace.
    void UndoTempSegment();

    void ClearGraph();
    void ClearOnTheFlyTrace() { m_onTheFlyTrace.clear(); }
    void ClearTempTrace();

    const HelperGraph& GetHelperGraph() const { return m_network->graph; }
    /// Each edge as two 32-bit node indices in one word.
    const std::vector<uint64_t>& GetHelperEdges() const { return m_network->edges; }
    const std::vector<TracePoint>& GetOnTheFlyTrace() const { return m_onTheFlyTrace; }
    const std::vector<TracePoint>& GetTempTrace() const { return m_tempTrace; }
    /// The number of points of each segment of the temporary trace.
    const std::vector<int64_t>& GetTempTraceSegments() const { return m_tempTraceSegments; }

private:
    std::shared_ptr<const std::vector<Point>> m_nodes = std::make_shared<const std::vector<Point>>();
    PositionsPtr m_positions = std::make_shared<const std::vector<glm::vec3>>();
    NetworkPtr m_network = std::make_shared<Network>();
    std::atomic<uint64_t> m_nodesDone = 0;
    std::vector<TracePoint> m_onTheFlyTrace;
    std::vector<TracePoint> m_tempTrace;
    std::vector<int64_t> m_tempTraceSegments;
};
