// The skeleton in memory: loading, editing, the walks over it and the queries.

#include "foundation/swcmanager/swcmanager.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/skeleton/swcrecords.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <limits>

using SWCFrames::PositionOf;

namespace
{
constexpr float k_missingVertexRadius = 0.000001f;
constexpr int k_componentColours = 255;

bool IsDemo()
{
    return ConfigManager::GetBoolVariable("demoMode");
}

/// Depth-first preorder over the adjacency lists, without recursion, so that a long chain cannot exhaust the stack.
/// `enter(from, id)` is asked for each neighbour of `from` in list order, and says whether the walk goes into it. The
/// start skips `skip`; every deeper vertex skips what `skipOf` gives for it.
template <class Enter, class SkipOf>
void WalkPreorder(const std::map<int64_t, std::vector<int64_t>>& adjacency, int64_t start, int64_t skip, Enter&& enter,
                  SkipOf&& skipOf)
{
    static const std::vector<int64_t> k_none;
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
        const int64_t neighbour = (*level.neighbours)[level.next++];
        if (neighbour != level.skip && enter(level.id, neighbour))
            stack.push_back(levelOf(neighbour, skipOf(neighbour)));
    }
}
} // namespace

SWCManager::SWCManager()
    : m_loopControl(ConfigManager::GetBoolVariable("loopControl")),
      m_componentColoring(ConfigManager::GetBoolVariable("componentColoring"))
{
}

SWCManager::~SWCManager() = default;

// Lookups

const SWCP::Vertex* SWCManager::FindVertex(int64_t id) const
{
    const auto found = m_vertexIndex.find(id);
    if (found == m_vertexIndex.end() || size_t(found->second) >= m_graph.vertices.size())
        return nullptr;
    const SWCP::Vertex& vertex = m_graph.vertices[found->second];
    return vertex.id == id ? &vertex : nullptr;
}

SWCP::Vertex* SWCManager::FindVertex(int64_t id)
{
    return const_cast<SWCP::Vertex*>(std::as_const(*this).FindVertex(id));
}

glm::vec3 SWCManager::VertexPosition(int64_t id) const
{
    const SWCP::Vertex* vertex = FindVertex(id);
    return vertex ? PositionOf(*vertex) : glm::vec3(0.0f);
}

glm::vec3 SWCManager::WorldToSkeleton(const glm::vec3& position) const
{
    return glm::vec3(glm::inverse(m_transform) * glm::vec4(position, 1.0f));
}

glm::vec3 SWCManager::SkeletonToWorld(const glm::vec3& position) const
{
    return glm::vec3(m_transform * glm::vec4(position, 1.0f));
}

glm::vec3 SWCManager::VoxelSize() const
{
    return SWCRecords::GetVoxelSize(m_db);
}

void SWCManager::StoreVertex(const SWCP::Vertex& vertex)
{
    m_db.PutRecord(SWCRecords::VertexKey(m_db, vertex.id), SWCRecords::ToVoxels(vertex, VoxelSize()));
}

// Loading

void SWCManager::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = db;
    SWCRecords::Stored stored;
    try
    {
        stored = SWCRecords::Load(m_db);
    }
    catch (...)
    {
        ReplaceGraph({});
        throw;
    }

    SWCP::Graph graph;
    graph.vertices = std::move(stored.vertices);
    graph.edges = std::move(stored.edges);
    m_sectionMapping.clear();
    for (const SWCRecords::SectionRecord& section : stored.sections)
        m_sectionMapping[section.id] = section.section;
    ReplaceGraph(std::move(graph));
}

void SWCManager::ReplaceGraph(SWCP::Graph graph)
{
    {
        std::lock_guard lock(m_mutex);
        m_graph.vertices = std::move(graph.vertices);
        m_graph.edges = std::move(graph.edges);
        RebuildLookups();
    }
    RecomputeComponents();
}

void SWCManager::RebuildLookups()
{
    // Entries of ids that are gone stay, so that they still count for the next id; lookups check the id they find.
    for (size_t i = 0; i < m_graph.vertices.size(); ++i)
        m_vertexIndex[m_graph.vertices[i].id] = int32_t(i);

    m_edgeIndices.clear();
    m_adjacency.clear();
    for (const SWCP::Edge& edge : m_graph.edges)
    {
        const SWCP::Vertex* parent = FindVertex(edge.idParent);
        const SWCP::Vertex* child = FindVertex(edge.idChild);
        if (!parent || !child)
            continue;
        m_edgeIndices.emplace_back(m_vertexIndex[edge.idChild], m_vertexIndex[edge.idParent]);
        m_adjacency[edge.idChild].push_back(edge.idParent);
        m_adjacency[edge.idParent].push_back(edge.idChild);
    }
}

void SWCManager::RecomputeComponents()
{
    std::lock_guard lock(m_mutex);
    m_components.Clear();
    VisitedSet visited;
    for (const SWCP::Vertex& vertex : m_graph.vertices)
    {
        if (visited[vertex.id])
            continue;
        visited[vertex.id] = true;
        const int64_t component = m_components.NewComponent();
        m_components.Assign(vertex.id, component);
        DfsComponentPainter(vertex, visited, component, vertex.id);
    }
}

bool SWCManager::IngestSWCGraph(const SWCP::Graph& graph, const ProjectIO::CoordinateFrame& frame)
{
    std::vector<SWCP::Vertex> vertices;
    vertices.reserve(graph.vertices.size());
    for (const SWCP::Vertex& vertex : graph.vertices)
    {
        vertices.push_back(SWCFrames::FileToDatabase(vertex, frame));
        vertices.back().visited = false;
    }

    ProjectIO::DBBatch batch;
    for (const SWCP::Vertex& vertex : vertices)
        batch.PutRecord(SWCRecords::VertexKey(m_db, vertex.id), vertex);
    for (const SWCP::Edge& edge : graph.edges)
        batch.PutRecord(SWCRecords::EdgeKey(m_db, edge), edge);
    m_db.Write(batch);
    return true;
}

// Editing

int64_t SWCManager::InsertPoint(glm::vec3 position, float radius, int type)
{
    SWCP::Vertex vertex;
    {
        std::lock_guard lock(m_mutex);
        const glm::vec3 local = WorldToSkeleton(position);
        const int64_t id = m_vertexIndex.empty() ? 0 : m_vertexIndex.rbegin()->first + 1;
        vertex = SWCP::Vertex(id, type, local.x, local.y, local.z, radius);
        vertex.visited = true;
        m_graph.vertices.push_back(vertex);
        m_vertexIndex[id] = int32_t(m_graph.vertices.size() - 1);
    }
    if (!IsDemo())
        StoreVertex(vertex);
    return vertex.id;
}

void SWCManager::JoinComponents(int64_t child, int64_t parent, bool& refused)
{
    const int64_t ofChild = m_components.Of(child);
    const int64_t ofParent = m_components.Of(parent);
    refused = false;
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
        refused = m_loopControl;
    else
    {
        const bool childSurvives = m_components.Size(ofChild) > m_components.Size(ofParent);
        const int64_t survivor = childSurvives ? ofChild : ofParent;
        for (const int64_t id : m_components.Members(childSurvives ? ofParent : ofChild))
            m_components.Assign(id, survivor);
    }
}

void SWCManager::InsertEdge(int64_t first, int64_t second)
{
    if (!FindVertex(first) || !FindVertex(second))
        return;

    const SWCP::Edge edge(second, first);
    {
        // The drawing runs on a worker and reads the components too.
        std::lock_guard lock(m_mutex);
        bool refused = false;
        JoinComponents(first, second, refused);
        if (refused)
            return;
        m_graph.edges.push_back(edge);
        m_edgeIndices.emplace_back(m_vertexIndex[second], m_vertexIndex[first]);
        m_adjacency[first].push_back(second);
        m_adjacency[second].push_back(first);
    }
    if (!IsDemo())
        m_db.PutRecord(SWCRecords::EdgeKey(m_db, edge), edge);
}

void SWCManager::UpdatePosition(int64_t id, glm::vec3 position)
{
    SWCP::Vertex changed;
    {
        std::lock_guard lock(m_mutex);
        SWCP::Vertex* vertex = FindVertex(id);
        if (!vertex)
            return;
        const glm::vec3 local = WorldToSkeleton(position);
        vertex->x = local.x;
        vertex->y = local.y;
        vertex->z = local.z;
        changed = *vertex;
    }
    if (!IsDemo())
        StoreVertex(changed);
}

void SWCManager::UpdateType(int64_t id, int type)
{
    SWCP::Vertex changed;
    {
        std::lock_guard lock(m_mutex);
        SWCP::Vertex* vertex = FindVertex(id);
        if (!vertex)
            return;
        vertex->type = type;
        changed = *vertex;
    }
    if (!IsDemo())
        StoreVertex(changed);
}

void SWCManager::DeletePoint(int64_t id)
{
    std::lock_guard lock(m_mutex);
    const SWCP::Vertex* vertex = FindVertex(id);
    if (!vertex)
        return;
    const bool isStored = !IsDemo();
    const std::vector<int64_t> neighbours = m_adjacency[id];

    const size_t index = size_t(m_vertexIndex[id]);
    m_graph.vertices[index] = m_graph.vertices.back();
    m_graph.vertices.pop_back();
    if (isStored)
        m_db.DeleteKey(SWCRecords::VertexKey(m_db, id));
    if (index < m_graph.vertices.size())
        m_vertexIndex[m_graph.vertices[index].id] = int32_t(index);

    ProjectIO::DBBatch deletions;
    for (size_t i = 0; i < m_graph.edges.size();)
    {
        const SWCP::Edge edge = m_graph.edges[i];
        if (edge.idParent != id && edge.idChild != id)
        {
            ++i;
            continue;
        }
        m_graph.edges[i] = m_graph.edges.back();
        m_graph.edges.pop_back();
        deletions.DeleteKey(SWCRecords::EdgeKey(m_db, edge));
    }
    if (isStored)
        m_db.Write(deletions);

    m_adjacency[id].clear();
    for (const int64_t neighbour : neighbours)
    {
        std::vector<int64_t>& list = m_adjacency[neighbour];
        const auto found = std::ranges::find(list, id);
        if (found != list.end())
            list.erase(found);
    }
    m_vertexIndex.erase(id);
    m_components.Detach(id);

    // Every side but the last gets a new component; sides still joined elsewhere end up in the one painted last.
    for (size_t i = 0; neighbours.size() >= 2 && i + 1 < neighbours.size(); ++i)
    {
        const SWCP::Vertex* side = FindVertex(neighbours[i]);
        if (!side)
            continue;
        VisitedSet visited{{id, true}};
        const int64_t component = m_components.NewComponent();
        m_components.Assign(side->id, component);
        DfsComponentPainter(*side, visited, component, id);
    }
    RebuildLookups();
}

// Walks

void SWCManager::Dfs(SWCP::Vertex vertex, VisitedSet& visited, int64_t skip)
{
    const auto enter = [&](int64_t, int64_t id) {
        const SWCP::Vertex* next = FindVertex(id);
        if (!next || visited[next->id])
            return false;
        visited[next->id] = true;
        return true;
    };
    WalkPreorder(m_adjacency, vertex.id, skip, enter, [skip](int64_t) { return skip; });
}

void SWCManager::DfsComponentPainter(SWCP::Vertex vertex, VisitedSet& visited, int64_t component, int64_t barrier)
{
    const auto enter = [&](int64_t, int64_t id) {
        const SWCP::Vertex* next = FindVertex(id);
        if (!next || visited[next->id])
            return false;
        visited[next->id] = true;
        m_components.Assign(next->id, component);
        return true;
    };
    WalkPreorder(m_adjacency, vertex.id, barrier, enter, [barrier](int64_t) { return barrier; });
}

void SWCManager::DfsCollect(SWCP::Vertex vertex, VisitedSet& visited, int64_t skip, std::vector<SWCP::Vertex>& out,
                            int64_t parentNumber, std::map<int64_t, int64_t>& parents)
{
    std::unordered_map<int64_t, int64_t> numbers{{vertex.id, parentNumber}};
    const auto enter = [&](int64_t from, int64_t id) {
        const SWCP::Vertex* next = FindVertex(id);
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

// Queries

SWCManager::PointInfo SWCManager::GetVertex(int64_t id, bool fromSkeleton)
{
    if (!fromSkeleton)
        return {1.0f, HelperPosition(uint64_t(id))};
    const SWCP::Vertex* vertex = FindVertex(id);
    if (!vertex)
        return {k_missingVertexRadius, glm::vec3(0.0f)};
    return {vertex->radius, SkeletonToWorld(PositionOf(*vertex))};
}

SWCManager::NearestPoint SWCManager::GetNearestPoint(glm::vec3 position, bool fromSkeleton)
{
    const glm::vec3 local = WorldToSkeleton(position);
    NearestPoint nearest{0, 0.0f, glm::vec3(0.0f)};
    float best = std::numeric_limits<float>::max();
    if (fromSkeleton)
    {
        for (const SWCP::Vertex& vertex : m_graph.vertices)
        {
            const float distance = glm::distance(local, PositionOf(vertex));
            if (distance < best)
            {
                best = distance;
                nearest = {vertex.id, vertex.radius, PositionOf(vertex)};
            }
        }
    }
    else
    {
        for (size_t i = 0; i < m_helperNodes.size(); ++i)
        {
            const float distance = glm::distance(local, HelperPosition(i));
            if (distance < best)
            {
                best = distance;
                nearest = {int64_t(i), 1.0f, HelperPosition(i)};
            }
        }
    }
    nearest.position = SkeletonToWorld(nearest.position);
    return nearest;
}

SWCManager::NearestPoint SWCManager::GetNearestNode(glm::vec3 position)
{
    const glm::vec3 local = WorldToSkeleton(position);
    NearestPoint nearest{0, 0.0f, glm::vec3(0.0f)};
    float best = std::numeric_limits<float>::max();
    for (const auto& [id, entry] : m_contractedNodes)
    {
        const SWCP::Vertex* vertex = FindVertex(id);
        if (!vertex)
            continue;
        const float distance = glm::distance(local, PositionOf(*vertex));
        if (distance < best)
        {
            best = distance;
            nearest = {vertex->id, vertex->radius, PositionOf(*vertex)};
        }
    }
    nearest.position = SkeletonToWorld(nearest.position);
    return nearest;
}

bool SWCManager::IsLeaf(int64_t id)
{
    return m_adjacency[id].size() == 1;
}

glm::vec3 SWCManager::GetColorByComponent(int64_t id)
{
    return glm::vec3(GetPaletteColorInt(int(m_components.Of(id) % k_componentColours)));
}

glm::quat SWCManager::RotationBetweenVectors(glm::vec3 start, glm::vec3 dest)
{
    start = glm::normalize(start);
    dest = glm::normalize(dest);
    const float s = std::sqrt(2.0f + 2.0f * glm::dot(start, dest));
    const glm::vec3 axis = glm::cross(start, dest) / s;
    return glm::quat(s * 0.5f, axis.x, axis.y, axis.z);
}
