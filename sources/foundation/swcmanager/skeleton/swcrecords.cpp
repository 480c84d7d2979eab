/*
 * Maps the skeleton to database records: one each for a vertex, an edge and a section, under keys
 * made of a scoped prefix and the ids. Vertices are stored in voxels, so Load scales them to
 * physical units on the way out, after moving any entries kept under the legacy key. ReplaceAll
 * only queues its changes in the caller's batch.
 */
#include "foundation/swcmanager/skeleton/swcrecords.h"

#include "projectfileio/meta/entrykeys.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

using ProjectIO::DBAccessor;
using ProjectIO::DBBatch;

namespace SWCP
{
void Serialise(ZRSerialisation::Serialiser& s, Vertex& vertex)
{
    s(vertex.id, vertex.x, vertex.y, vertex.z, vertex.radius, vertex.visited, vertex.type);
}

void Serialise(ZRSerialisation::Serialiser& s, Edge& edge) { s(edge.idParent, edge.idChild); }
} // namespace SWCP

namespace SWCRecords
{
void Serialise(ZRSerialisation::Serialiser& s, SectionRecord& record) { s(record.id, record.section); }

namespace
{
std::string Scoped(const DBAccessor& db, std::string_view kind) { return db.ScopedKey(kind); }

/// The id after the last "::" of a vertex key. Ids are 64 bits wide.
int64_t IdOfKey(const std::string& key)
{
    const size_t separator = key.rfind("::");
    // Without a separator the whole key is parsed. Parsing stops at the first character that is
    // not part of the number, so a key ending in "::42" gives 42.
    const std::string_view digits = std::string_view(key).substr(separator == std::string::npos ? 0 : separator + 2);
    int64_t id = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("vertex key out of range: " + key);
    if (result.ec != std::errc() || result.ptr == digits.data())
        throw std::invalid_argument("vertex key without an id: " + key);
    return id;
}

// Legacy vertices are divided by the voxel size as they move to the per-vertex keys. Nothing is
// written when there is no batch to apply.
void MigrateLegacyVertices(DBAccessor& db)
{
    const auto put = [&db](DBBatch& batch, const std::string&, const SWCP::Vertex& vertex) {
        batch.PutRecord(VertexKey(db, vertex.id), ToVoxels(vertex, GetVoxelSize(db)));
    };
    if (const auto batch = ProjectIO::MoveLegacyEntries<SWCP::Vertex>(db, k_legacyVertices, put))
        db.Write(*batch);
}
} // namespace

std::string VertexKey(const DBAccessor& db, int64_t id) { return Scoped(db, k_vertices) + std::to_string(id); }

// The parent comes first, so 3-7 and 7-3 are separate records, while the same directed edge put
// twice shares one key.
std::string EdgeKey(const DBAccessor& db, const SWCP::Edge& edge)
{
    return Scoped(db, k_edges) + std::to_string(edge.idParent) + '-' + std::to_string(edge.idChild);
}

std::string SectionKey(const DBAccessor& db, const SectionRecord& record)
{
    return Scoped(db, k_sections) + std::to_string(record.id) + '-' + std::to_string(record.section);
}

// A radius is a single number, so it is scaled by the average of the three axes: a voxel size of
// 4, 4, 40 gives 16, and a radius of 32 becomes 2 voxels.
float MeanVoxelSize(const glm::vec3& voxelSize) { return ((voxelSize.y + voxelSize.x) + voxelSize.z) * 0.33333334f; }

SWCP::Vertex ToVoxels(SWCP::Vertex vertex, const glm::vec3& voxelSize)
{
    vertex.x /= double(voxelSize.x);
    vertex.y /= double(voxelSize.y);
    vertex.z /= double(voxelSize.z);
    vertex.radius /= MeanVoxelSize(voxelSize);
    return vertex;
}

SWCP::Vertex ToPhysical(SWCP::Vertex vertex, const glm::vec3& voxelSize)
{
    vertex.x *= double(voxelSize.x);
    vertex.y *= double(voxelSize.y);
    vertex.z *= double(voxelSize.z);
    vertex.radius *= MeanVoxelSize(voxelSize);
    return vertex;
}

Stored Load(DBAccessor& db)
{
    // Has to run before the read below, which looks only under the current vertex prefix.
    MigrateLegacyVertices(db);

    std::vector<std::pair<std::string, SWCP::Vertex>> vertices;
    db.GetRecordsWithPrefix(Scoped(db, k_vertices), vertices);
    std::vector<std::pair<int64_t, SWCP::Vertex>> byId;
    byId.reserve(vertices.size());
    for (const auto& [key, vertex] : vertices)
        byId.emplace_back(IdOfKey(key), vertex);
    // Sorted as numbers, since as text id 10 would come before id 2.
    std::ranges::stable_sort(byId, {}, &std::pair<int64_t, SWCP::Vertex>::first);

    Stored stored;
    const glm::vec3 voxelSize = GetVoxelSize(db);
    stored.vertices.reserve(byId.size());
    for (const auto& [id, vertex] : byId)
    {
        stored.vertices.push_back(ToPhysical(vertex, voxelSize));
        // The flag is part of the stored record, so a value saved earlier is dropped here.
        stored.vertices.back().visited = false;
    }

    std::vector<std::pair<std::string, SWCP::Edge>> edges;
    db.GetRecordsWithPrefix(Scoped(db, k_edges), edges);
    for (const auto& [key, edge] : edges)
        stored.edges.push_back(edge);

    std::vector<std::pair<std::string, SectionRecord>> sections;
    db.GetRecordsWithPrefix(Scoped(db, k_sections), sections);
    for (const auto& [key, section] : sections)
        stored.sections.push_back(section);
    return stored;
}

// The vertices must already be in voxels, because they are stored as given. The deletes are queued
// ahead of the puts, since the new keys fall under the very prefixes being cleared. Without
// `withSections` the stored sections stay.
void ReplaceAll(DBBatch& batch, const DBAccessor& db, const std::vector<SWCP::Vertex>& vertices,
                const std::vector<SWCP::Edge>& edges, bool withSections)
{
    batch.DeleteKeysWithPrefix(Scoped(db, k_edges));
    batch.DeleteKeysWithPrefix(Scoped(db, k_vertices));
    if (withSections)
        batch.DeleteKeysWithPrefix(Scoped(db, k_sections));
    for (const SWCP::Vertex& vertex : vertices)
        batch.PutRecord(VertexKey(db, vertex.id), vertex);
    for (const SWCP::Edge& edge : edges)
        batch.PutRecord(EdgeKey(db, edge), edge);
}
} // namespace SWCRecords
