// The skeleton in memory: loading, editing, the walks over it and the queries.

#include "foundation/swcmanager/swcmanager.h"

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/swcmanager/skeleton/skeletonfiles.h"
#include "foundation/swcmanager/skeleton/swcframes.h"
#include "foundation/swcmanager/skeleton/swcrecords.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <limits>

using SWCFrames::PositionOf;

namespace
{
// GetVertex reports this radius, with a zero position, for an id the skeleton does not hold; it is
// tiny but above zero.
constexpr float k_missingVertexRadius = 0.000001f;
constexpr int k_componentColours = 255;

// Asked at every edit, unlike the settings that the constructor reads once. In demo mode edits
// change the skeleton in memory and skip the database.
bool IsDemo() { return ConfigManager::GetBoolVariable("demoMode"); }
} // namespace

SWCManager::SWCManager()
    : m_loopControl(ConfigManager::GetBoolVariable("loopControl")),
      m_componentColoring(ConfigManager::GetBoolVariable("componentColoring"))
{
}

SWCManager::~SWCManager() { WaitForBackgroundWork(); }

// Look-ups

glm::vec3 SWCManager::WorldToSkeleton(const glm::vec3& position) const
{
    // The 1 in the fourth component makes the transform's translation count, as it must for
    // positions; a direction would need 0.
    return glm::vec3(glm::inverse(m_transform) * glm::vec4(position, 1.0f));
}

glm::vec3 SWCManager::SkeletonToWorld(const glm::vec3& position) const
{
    return glm::vec3(m_transform * glm::vec4(position, 1.0f));
}

glm::vec3 SWCManager::VoxelSize() const { return SWCRecords::GetVoxelSize(m_db); }

// Takes the vertex in physical units, as memory holds it, and writes the whole record in voxels
// under the key of its id. Callers pass a copy made under the lock, since this runs after the lock
// is released.
void SWCManager::StoreVertex(const SWCP::Vertex& vertex)
{
    m_db.PutRecord(SWCRecords::VertexKey(m_db, vertex.id), SWCRecords::ToVoxels(vertex, VoxelSize()));
}

// Loading

void SWCManager::InjectDB(ProjectIO::DBAccessor db)
{
    // Must come before m_db changes, as work holding a ticket may still be using this manager's
    // state.
    WaitForBackgroundWork();
    m_db = db;
    SWCRecords::Stored stored;
    try
    {
        stored = SWCRecords::Load(m_db);
    }
    catch (...)
    {
        // m_db already points to the new database, so the former skeleton must not stay: later
        // edits to it would be written among another project's records.
        ReplaceGraph({});
        throw;
    }

    SWCP::Graph graph;
    graph.vertices = std::move(stored.vertices);
    graph.edges = std::move(stored.edges);
    // Cleared only once the load has succeeded; without it, sections of ids that the new project
    // lacks would linger, as the loop only adds or overwrites.
    m_sectionMapping.clear();
    for (const SWCRecords::SectionRecord& section : stored.sections)
        m_sectionMapping[section.id] = section.section;
    ReplaceGraph(std::move(graph));
}

// The proofreading walk is built on m_skeleton, so it restarts right after the graph is replaced.
// Both steps share one lock, which keeps the drawing from seeing the new skeleton with the old
// walk. Callers must not hold m_mutex, which is not recursive.
void SWCManager::ReplaceGraph(SWCP::Graph graph)
{
    std::lock_guard lock(m_mutex);
    m_skeleton.Replace(std::move(graph));
    m_proofreading.Restart();
}

bool SWCManager::IngestSWCGraph(const SWCP::Graph& graph, const ProjectIO::CoordinateFrame& frame)
{
    return SkeletonFiles::ImportGraph(m_db, graph, frame);
}

bool SWCManager::IngestSWCs(const std::vector<boost::filesystem::path>& paths, std::string projectName,
                            const ProjectIO::CoordinateFrame& frame)
{
    return SkeletonFiles::ImportSWCs(m_db, paths, projectName, frame);
}

bool SWCManager::IngestSWCFromVaa3D(const boost::filesystem::path& path, const glm::vec3 volumeSize,
                                    std::string projectName)
{
    return SkeletonFiles::ImportVaa3D(m_db, path, volumeSize, projectName);
}

bool SWCManager::IngestHOCs(const std::vector<std::string>& paths, std::string, const ProjectIO::CoordinateFrame& frame)
{
    return SkeletonFiles::ImportHOCs(m_db, paths, frame);
}

// Files

bool SWCManager::DumpSWC(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame,
                         std::string projectName)
{
    // The exports take the skeleton in memory, while the imports above write to m_db, so an
    // imported file shows up here only after InjectDB.
    return SkeletonFiles::WriteSWC(m_skeleton, path, frame, projectName);
}

bool SWCManager::DumpHOC(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame,
                         std::string projectName)
{
    return SkeletonFiles::WriteHOC(m_skeleton, path, frame, projectName);
}

bool SWCManager::DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return SkeletonFiles::WriteComponentTables(m_skeleton, path, frame);
}

bool SWCManager::DumpPositionsCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return SkeletonFiles::WritePositionTable(m_skeleton, path, frame);
}

bool SWCManager::DumpAdjListCSV(const boost::filesystem::path& path)
{
    return SkeletonFiles::WriteAdjacencyTable(m_skeleton, path);
}

// Editing

int64_t SWCManager::InsertPoint(glm::vec3 position, float radius, int type)
{
    SWCP::Vertex vertex;
    {
        // The id is chosen and used under one lock, so no other insertion can take the same one in
        // between. The block ends before the database write, which then does not hold up the
        // drawing.
        std::lock_guard lock(m_mutex);
        const glm::vec3 local = WorldToSkeleton(position);
        vertex = SWCP::Vertex(m_skeleton.NextId(), type, local.x, local.y, local.z, radius);
        // Set before the vertex is added, so that the skeleton, the rebuilt walk and the stored
        // record all start from a vertex marked as visited.
        vertex.visited = true;
        m_skeleton.Add(vertex);
        m_proofreading.Rebuild();
    }
    if (!IsDemo())
        StoreVertex(vertex);
    return vertex.id;
}

void SWCManager::InsertEdge(int64_t first, int64_t second)
{
    {
        // The drawing runs on a worker and reads the components too.
        std::lock_guard lock(m_mutex);
        // A refused join ends here, so that the walk is not rebuilt and no edge is stored that
        // memory lacks.
        if (!m_skeleton.Join(first, second, m_loopControl))
            return;
        m_proofreading.Rebuild();
    }
    if (!IsDemo())
    {
        // The arguments swap places because Edge takes the parent first: InsertEdge(7, 3) stores
        // parent 3 and child 7.
        const SWCP::Edge edge(second, first);
        m_db.PutRecord(SWCRecords::EdgeKey(m_db, edge), edge);
    }
}

void SWCManager::UpdatePosition(int64_t id, glm::vec3 position)
{
    // Copied under the lock and stored after it, because the pointer from Find is only good while
    // the skeleton cannot change. An unknown id leaves memory and database untouched.
    SWCP::Vertex changed;
    {
        std::lock_guard lock(m_mutex);
        SWCP::Vertex* vertex = m_skeleton.Find(id);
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
        SWCP::Vertex* vertex = m_skeleton.Find(id);
        if (!vertex)
            return;
        // The type does not affect how vertices are connected, so the proofreading walk needs no
        // rebuild, unlike after inserting or deleting.
        vertex->type = type;
        changed = *vertex;
    }
    if (!IsDemo())
        StoreVertex(changed);
}

// Unlike the other edits, this one keeps the lock until the database is written.
void SWCManager::DeletePoint(int64_t id)
{
    std::lock_guard lock(m_mutex);
    if (!m_skeleton.Find(id))
        return;
    // The skeleton forgets these edges here, so the returned list is what the keys of their
    // records are built from below.
    const std::vector<SWCP::Edge> removed = m_skeleton.Remove(id);
    m_proofreading.Rebuild();
    if (IsDemo())
        return;

    m_db.DeleteKey(SWCRecords::VertexKey(m_db, id));
    ProjectIO::DBBatch deletions;
    for (const SWCP::Edge& edge : removed)
        deletions.DeleteKey(SWCRecords::EdgeKey(m_db, edge));
    m_db.Write(deletions);
}

// Walks

void SWCManager::Dfs(SWCP::Vertex vertex, VisitedSet& visited, int64_t skip) { m_skeleton.Walk(vertex, visited, skip); }

void SWCManager::DfsComponentPainter(SWCP::Vertex vertex, VisitedSet& visited, int64_t component, int64_t barrier)
{
    m_skeleton.Paint(vertex, visited, component, barrier);
}

void SWCManager::DfsCollect(SWCP::Vertex vertex, VisitedSet& visited, int64_t skip, std::vector<SWCP::Vertex>& out,
                            int64_t parentNumber, std::map<int64_t, int64_t>& parents)
{
    m_skeleton.Collect(vertex, visited, skip, out, parentNumber, parents);
}

// Queries

SWCManager::PointInfo SWCManager::GetVertex(int64_t id, bool fromSkeleton)
{
    // Here the id is an index into the helper nodes, which have no radius of their own and report
    // 1.
    if (!fromSkeleton)
        return {1.0f, HelperPosition(uint64_t(id))};
    const SWCP::Vertex* vertex = m_skeleton.Find(id);
    if (!vertex)
        return {k_missingVertexRadius, glm::vec3(0.0f)};
    return {vertex->radius, SkeletonToWorld(PositionOf(*vertex))};
}

// Scans every candidate and measures in skeleton space, so a scale in the transform does not enter
// the distances. With no candidates the result is id 0, radius 0 and the skeleton's origin in
// world space, so id 0 alone does not prove a hit.
SWCManager::NearestPoint SWCManager::GetNearestPoint(glm::vec3 position, bool fromSkeleton)
{
    const glm::vec3 local = WorldToSkeleton(position);
    NearestPoint nearest{0, 0.0f, glm::vec3(0.0f)};
    float best = std::numeric_limits<float>::max();
    if (fromSkeleton)
    {
        for (const SWCP::Vertex& vertex : m_skeleton.GetGraph().vertices)
        {
            const float distance = glm::distance(local, PositionOf(vertex));
            // The strict comparison lets the earlier vertex win when two are equally near.
            if (distance < best)
            {
                best = distance;
                nearest = {vertex.id, vertex.radius, PositionOf(vertex)};
            }
        }
    }
    else
    {
        for (size_t i = 0; i < m_tracing.GetNodes().size(); ++i)
        {
            const float distance = glm::distance(local, HelperPosition(i));
            if (distance < best)
            {
                best = distance;
                nearest = {int64_t(i), 1.0f, HelperPosition(i)};
            }
        }
    }
    // Candidates are kept in skeleton space and only the winner is converted, once.
    nearest.position = SkeletonToWorld(nearest.position);
    return nearest;
}

// Like GetNearestPoint, but only the entries of the proofreading walk compete: roots, branch
// points and leaves. They come in order of id, so the lowest id wins a tie.
SWCManager::NearestPoint SWCManager::GetNearestNode(glm::vec3 position)
{
    const glm::vec3 local = WorldToSkeleton(position);
    NearestPoint nearest{0, 0.0f, glm::vec3(0.0f)};
    float best = std::numeric_limits<float>::max();
    for (const auto& [id, entry] : m_proofreading.GetEntries())
    {
        const SWCP::Vertex* vertex = m_skeleton.Find(id);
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

bool SWCManager::IsLeaf(int64_t id) { return m_skeleton.IsLeaf(id); }

glm::vec3 SWCManager::GetColorByComponent(int64_t id)
{
    // Colours repeat after 255 components: component 256 gets index 1, the same as component 1.
    return glm::vec3(GetPaletteColorInt(int(m_skeleton.GetComponents().Of(id) % k_componentColours)));
}

// Builds the quaternion without trigonometry: for an angle a between the unit vectors, s is
// 2cos(a/2), so s/2 is the real part and the cross product over s has length sin(a/2). At 90
// degrees s is about 1.414 and both parts come to 0.707; equal directions give s = 2 and no
// rotation.
glm::quat SWCManager::RotationBetweenVectors(glm::vec3 start, glm::vec3 dest)
{
    start = glm::normalize(start);
    dest = glm::normalize(dest);
    const float s = std::sqrt(2.0f + 2.0f * glm::dot(start, dest));
    const glm::vec3 axis = glm::cross(start, dest) / s;
    return glm::quat(s * 0.5f, axis.x, axis.y, axis.z);
}

// Proofreading

void SWCManager::SetVisited(int64_t id) { m_proofreading.Visit(id); }

bool SWCManager::IsReady(int64_t id) { return m_proofreading.IsReady(id); }

int64_t SWCManager::NextNodeToVisit() { return m_proofreading.NextToVisit(); }

bool SWCManager::TakeBackLastVisit() { return m_proofreading.TakeBackLastVisit(); }

std::string SWCManager::FormatVisits() const { return m_proofreading.FormatVisits(); }

bool SWCManager::ReplayVisits(const std::string& document) { return m_proofreading.ReplayVisits(document); }
