/*
 * Tests points against cut planes and keeps a running polyline, where each appended point adds its
 * segment length to the total.
 */
#include "toolchain/tools/measuring/rules/measuringrules.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace MeasuringRules
{
bool IsInsideCutPlanes(const glm::vec3& point, std::span<const glm::vec4> planes)
{
    return std::none_of(planes.begin(), planes.end(), [&point](const glm::vec4& plane) {
        const glm::vec3 normal(plane);
        // With plane (0, 0, 1, -2), height 3 gives 1 and stays; height 1 gives -1 and is cut.
        // Zero, on the plane, stays.
        return glm::dot(point + normal * plane.w, normal) < 0;
    });
}

void Polyline::Append(const glm::vec3& point)
{
    const float segment = GetDistanceFromLast(point);
    points.push_back(point);
    segmentLengths.push_back(segment);
    totalLength += segment;
}

void Polyline::Clear()
{
    points.clear();
    segmentLengths.clear();
    totalLength = 0;
}

float Polyline::GetDistanceFromLast(const glm::vec3& point) const
{
    return points.empty() ? 0.0f : glm::distance(points.back(), point);
}
} // namespace MeasuringRules
