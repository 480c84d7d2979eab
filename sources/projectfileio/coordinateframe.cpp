/*
 * Converts points and lengths between a caller's origin and units and those of this frame. Both
 * directions share the private `Convert`, with this frame as target or as source.
 */
#include "projectfileio/coordinateframe.h"

namespace ProjectIO
{
glm::vec3 CoordinateFrame::ToCustomFrame(const glm::vec3& point, Origin origin, Units units) const
{
    return Convert(point, origin, units, m_origin, m_units);
}

float CoordinateFrame::ToCustomFrame(float length, Units units) const { return Convert(length, units, m_units); }

glm::vec3 CoordinateFrame::FromCustomFrame(const glm::vec3& point, Origin origin, Units units) const
{
    return Convert(point, m_origin, m_units, origin, units);
}

float CoordinateFrame::FromCustomFrame(float length, Units units) const { return Convert(length, m_units, units); }

glm::vec3 CoordinateFrame::Convert(glm::vec3 point, Origin fromOrigin, Units fromUnits, Origin toOrigin,
                                   Units toUnits) const
{
    if (fromUnits != toUnits)
        point = toUnits == PhysicalUnits ? point * m_voxelSize : point / m_voxelSize;
    if (fromOrigin == toOrigin)
        return point;

    // The units are converted first, so half the size must be in the target units. With voxels of
    // 0.5 and a size of 100, 10 voxels from the centre become 5, and 30 from the bottom left.
    const glm::vec3 half = 0.5f * (toUnits == PhysicalUnits ? m_size * m_voxelSize : m_size);
    return toOrigin == BottomLeft ? point + half : point - half;
}

float CoordinateFrame::Convert(float length, Units from, Units to) const
{
    if (from == to)
        return length;
    // Voxels of 1, 1 and 4 average 2, so 3 voxels become 6 whatever the direction.
    const float meanVoxelSize = (m_voxelSize.x + m_voxelSize.y + m_voxelSize.z) * (1.0f / 3.0f);
    return to == PhysicalUnits ? length * meanVoxelSize : length / meanVoxelSize;
}
} // namespace ProjectIO
