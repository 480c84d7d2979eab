/*
 * Converts vertices between the frames used in files, in memory and in the database, replacing
 * only position and radius so that id, type and the other fields pass through unchanged, and
 * formats the export time.
 */
#include "foundation/swcmanager/skeleton/swcframes.h"

#include <ctime>

using ProjectIO::CoordinateFrame;

namespace SWCFrames
{
namespace
{
SWCP::Vertex WithPosition(SWCP::Vertex vertex, const glm::vec3& position, float radius)
{
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.z = position.z;
    vertex.radius = radius;
    return vertex;
}
} // namespace

glm::vec3 PositionOf(const SWCP::Vertex& vertex) { return {float(vertex.x), float(vertex.y), float(vertex.z)}; }

SWCP::Vertex FileToDatabase(SWCP::Vertex vertex, const CoordinateFrame& frame)
{
    return WithPosition(vertex,
                        frame.FromCustomFrame(PositionOf(vertex), CoordinateFrame::Center, CoordinateFrame::Voxels),
                        frame.FromCustomFrame(vertex.radius, CoordinateFrame::Voxels));
}

SWCP::Vertex MemoryToFile(SWCP::Vertex vertex, const CoordinateFrame& frame)
{
    return WithPosition(
        vertex, frame.ToCustomFrame(PositionOf(vertex), CoordinateFrame::Center, CoordinateFrame::PhysicalUnits),
        frame.ToCustomFrame(vertex.radius, CoordinateFrame::PhysicalUnits));
}

std::string UtcTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the local struct, whereas gmtime returns shared static storage that another
    // thread could overwrite before it is formatted.
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%TZ", &utc);
    return text;
}
} // namespace SWCFrames
