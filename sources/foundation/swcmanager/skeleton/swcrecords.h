#pragma once

#include "foundation/swcmanager/swcp/swcgraph.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/meta/entrykeys.h"

#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <vector>

/// The skeleton's records in the project database, and the unit rule between memory (physical) and the database
/// (voxels). Keys are complete, with the experiment prefix.
namespace SWCRecords
{
inline constexpr std::string_view k_vertices = "swcVertices::";
inline constexpr std::string_view k_legacyVertices = "vertex::"; ///< Physical units, of older projects.
inline constexpr std::string_view k_edges = "edge::";
inline constexpr std::string_view k_sections = "sectionMapping::";

/// Vertex id and hoc section number.
struct SectionRecord
{
    int64_t id = 0;
    int32_t section = 0;
};

std::string VertexKey(const ProjectIO::DBAccessor& db, int64_t id);
std::string EdgeKey(const ProjectIO::DBAccessor& db, const SWCP::Edge& edge);
std::string SectionKey(const ProjectIO::DBAccessor& db, const SectionRecord& record);

using ProjectIO::GetVoxelSize;
/// The mean of the three sizes, by which radii scale.
float MeanVoxelSize(const glm::vec3& voxelSize);
SWCP::Vertex ToVoxels(SWCP::Vertex vertex, const glm::vec3& voxelSize);
SWCP::Vertex ToPhysical(SWCP::Vertex vertex, const glm::vec3& voxelSize);

/// A skeleton as stored. Older records are moved to their present keys first.
struct Stored
{
    std::vector<SWCP::Vertex> vertices; ///< In order of id, physical, not visited.
    std::vector<SWCP::Edge> edges;      ///< In key order.
    std::vector<SectionRecord> sections;
};

/// Throws if a record is damaged or a vertex key does not end in a number.
Stored Load(ProjectIO::DBAccessor& db);

/// Adds the records of a whole skeleton, already in voxels, to a batch that first removes the stored one.
void ReplaceAll(ProjectIO::DBBatch& batch, const ProjectIO::DBAccessor& db, const std::vector<SWCP::Vertex>& vertices,
                const std::vector<SWCP::Edge>& edges, bool withSections);
} // namespace SWCRecords

namespace SWCP
{
/// The 41-byte record: `visited` comes before `type`.
void Serialise(ZRSerialisation::Serialiser& s, Vertex& vertex);
void Serialise(ZRSerialisation::Serialiser& s, Edge& edge);
} // namespace SWCP

namespace SWCRecords
{
void Serialise(ZRSerialisation::Serialiser& s, SectionRecord& record);
}
