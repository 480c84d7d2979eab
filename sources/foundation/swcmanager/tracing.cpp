// Assisted tracing as the user does it: the helper nodes in the skeleton's frame, and traces that become skeleton.

#include "foundation/swcmanager/swcmanager.h"

glm::vec3 SWCManager::HelperPosition(uint64_t index) const { return m_tracing.PositionOf(index); }

// Copying before the lock is taken leaves only a move inside it, and the caller's vector stays as
// it was.
void SWCManager::SetHelperNodes(pointVec& nodes)
{
    pointVec copy = nodes;
    std::lock_guard lock(m_mutex);
    m_tracing.SetNodes(std::move(copy));
}

// Stores the position in the skeleton's frame, then finds the index by looking up that same
// converted point, not the world position passed in.
int64_t SWCManager::InsertHelperNode(glm::vec3 position)
{
    point_t point;
    {
        std::lock_guard lock(m_mutex);
        const glm::vec3 local = WorldToSkeleton(position);
        point = {local.x, local.y, local.z};
        m_tracing.AddNode(point);
    }
    return int64_t(GetHelperNodeIndex(point));
}

uint64_t SWCManager::GetHelperNodeIndex(point_t point) { return m_tracing.IndexOf(point); }

int64_t SWCManager::RecalculateHelperGraph()
{
    // The flag is never set, so this overload cannot ask the build to stop.
    const std::atomic<bool> never = false;
    return RecalculateHelperGraph(never);
}

// Returns the number of edges in the new network. If the build yields none, the result is 0 and
// the installed network stays; a network without edges also gives 0 but is installed.
int64_t SWCManager::RecalculateHelperGraph(const std::atomic<bool>& stop)
{
    std::shared_ptr<const std::vector<point_t>> nodes;
    double radius;
    {
        // The nodes are copied for the build after letting go, so that the frame thread does not wait for it.
        std::lock_guard lock(m_mutex);
        // The shared pointer keeps this node list alive while the build reads it without the lock.
        nodes = m_tracing.GetSharedNodes();
        radius = m_helperGraphRadius;
    }
    AssistedTracing::NetworkPtr network = AssistedTracing::Build(*nodes, radius, m_tracing.GetNodesDoneCounter(), stop);
    if (!network)
        return 0;
    const int64_t edges = int64_t(network->edges.size());
    std::lock_guard lock(m_mutex);
    m_tracing.Install(std::move(network));
    return edges;
}

bool SWCManager::ComputeShortestPath(const std::vector<int64_t>& ids, bool onTheFly)
{
    return ComputeShortestPath(ids, onTheFly, [] { return true; });
}

// Joins the last two ids and ignores those before them: {4, 7, 9} links 7 to 9. With direct
// linking the path stays empty, so the segment is still added but the result is false. The result
// also says nothing about whether `isWanted` let the segment in.
bool SWCManager::ComputeShortestPath(const std::vector<int64_t>& ids, bool onTheFly,
                                     const std::function<bool()>& isWanted)
{
    if (ids.size() < 2)
        return false;
    const size_t start = size_t(ids[ids.size() - 2]);
    const size_t goal = size_t(ids.back());
    AssistedTracing::NetworkPtr network;
    {
        std::lock_guard lock(m_mutex);
        network = m_tracing.GetNetwork();
    }
    const std::vector<int64_t> path =
        m_isDirectLinkingEnabled ? std::vector<int64_t>() : AssistedTracing::FindPath(*network, start, goal);

    std::lock_guard lock(m_mutex);
    // Asked with the mutex held, so no other holder of it can come between the answer and the new
    // segment.
    if (isWanted())
        m_tracing.AddSegment(start, goal, path, onTheFly);
    return !path.empty();
}

// The ticket's deleter counts the work down again, so letting go of the ticket is what ends it. It
// keeps a bare pointer to the manager, which must outlive it.
SWCManager::WorkTicket SWCManager::HoldForBackgroundWork()
{
    {
        std::lock_guard lock(m_workMutex);
        ++m_workCount;
    }
    return WorkTicket(this, [](void* manager) {
        SWCManager& self = *static_cast<SWCManager*>(manager);
        std::lock_guard lock(self.m_workMutex);
        // Notifying under the mutex keeps a waiter from returning while `notify_all` still uses
        // the condition variable.
        if (--self.m_workCount == 0)
            self.m_workDone.notify_all();
    });
}

// Returns at once when no ticket is out. A thread that waits while holding a ticket itself would
// never wake.
void SWCManager::WaitForBackgroundWork()
{
    std::unique_lock lock(m_workMutex);
    m_workDone.wait(lock, [this] { return m_workCount == 0; });
}

// Turns each pair of neighbouring trace points into an edge, n points giving n - 1 edges, and then
// empties the trace.
void SWCManager::TempTracingToSWC(int type)
{
    constexpr float k_newRadius = 1;
    const auto vertexAt = [this](const glm::vec3& position) -> const SWCP::Vertex* {
        // Compares exactly, after rounding the vertex to float; the first match in list order
        // wins.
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
            count = m_tracing.GetTempTrace().size();
            // Written as a sum because `count - 1` would wrap round for an empty trace.
            if (i + 1 >= count)
                break;
            a = m_tracing.GetTempTrace()[i].position;
            b = m_tracing.GetTempTrace()[i + 1].position;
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
            // In a trace A, B, C, D the first round may reuse vertices for A and B and the last
            // one for D, while C becomes a new vertex even where one already lies.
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
    m_tracing.UndoTempSegment();
}

bool SWCManager::IsTempTraceEmpty() { return m_tracing.GetTempTrace().empty(); }

void SWCManager::SetHoveredNode(bool hovered, glm::vec3 position)
{
    // Flag and position change under one lock, so a reader that takes it sees a matching pair.
    std::lock_guard lock(m_mutex);
    m_isNodeHovered = hovered;
    m_hoveredNodePosition = position;
}

void SWCManager::ClearHelperGraph()
{
    {
        // This scope ends before the two calls below, since they lock the same mutex themselves.
        std::lock_guard lock(m_mutex);
        m_tracing.ClearGraph();
    }
    ClearTempTrace();
    ClearOnTheFlyTrace();
}

void SWCManager::ClearOnTheFlyTrace()
{
    std::lock_guard lock(m_mutex);
    m_tracing.ClearOnTheFlyTrace();
}

void SWCManager::ClearTempTrace()
{
    std::lock_guard lock(m_mutex);
    m_tracing.ClearTempTrace();
}
