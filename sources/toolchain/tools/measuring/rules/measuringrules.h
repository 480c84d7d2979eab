#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <span>
#include <vector>

/// The arithmetic of the measuring tool, apart from the hands and the screen that use it.
namespace MeasuringRules
{
/// Whether a point in project coordinates lies on the kept side of every cut plane (a, b, c, d): the plane through
/// -d (a, b, c) with the normal (a, b, c), keeping the side the normal points to.
bool IsInsideCutPlanes(const glm::vec3& point, std::span<const glm::vec4> planes);

/// A distance measurement while it is placed: its points, each with the length of the segment that ends there (0 for
/// the first), and their sum.
struct Polyline
{
    std::vector<glm::vec3> points;
    std::vector<float> segmentLengths;
    float totalLength = 0;

    void Append(const glm::vec3& point);
    void Clear();
    int GetPointCount() const { return int(points.size()); }
    /// The length of a segment from the last point to `point`; 0 without points.
    float GetDistanceFromLast(const glm::vec3& point) const;
};
} // namespace MeasuringRules
