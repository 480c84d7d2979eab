/*
 * Converts the hand's pose into planes in the volume's local coordinates and works out how such a
 * plane outlines the data box. The functions keep no state. Hand planes and slabs are built from a
 * local normal and a local point; outlines go from edge crossings, or a nearby face, through
 * removal of repeats to sorting, and can then be cut into dashes. The dial and width rules at the
 * end are plain arithmetic.
 */
#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"

#include <glm/geometric.hpp>
#include <glm/gtx/component_wise.hpp>

#include <algorithm>
#include <array>

namespace CutPlaneGeometry
{
namespace
{
// The values index vector components, and 1 << axis is that axis's bit in Corner.
enum Axis
{
    X,
    Y,
    Z
};

/// Points closer than this share of the box's diagonal are one point of the outline.
constexpr float k_samePointShare = 1e-6f;

glm::vec3 Normal(glm::vec4 plane) { return glm::vec3(plane); }

glm::vec3 LocalPoint(const ProjectFrame& frame, glm::vec3 worldPoint)
{
    return glm::vec3(frame.inverseCorrectedTransform * glm::vec4(worldPoint, 1));
}

glm::vec4 PlaneThrough(glm::vec3 normal, glm::vec3 point) { return {normal, -glm::dot(normal, point)}; }

/// The box's corner with, on each axis, the max end where the bit of that axis is set.
glm::vec3 Corner(glm::vec3 min, glm::vec3 max, int bits)
{
    return {bits & 1 ? max.x : min.x, bits & 2 ? max.y : min.y, bits & 4 ? max.z : min.z};
}

// Keeps the first of each group of close points and preserves the order.
std::vector<glm::vec3> WithoutRepeats(const std::vector<glm::vec3>& points, float tolerance)
{
    std::vector<glm::vec3> unique;
    for (const glm::vec3& point : points)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const glm::vec3& seen) { return glm::distance(seen, point) <= tolerance; }))
            unique.push_back(point);
    return unique;
}

/// Around the first point, turning clockwise about the normal; the points lie on a convex polygon.
void SortAroundFirst(std::vector<glm::vec3>& points, glm::vec3 normal)
{
    if (points.size() < 3)
        return;
    const glm::vec3 first = points.front();
    // Seen from the normal's tip, with the first point at the origin and normal +z, (0, 1, 0)
    // comes before (1, 0, 0): their cross product is -z. Repeats must be gone beforehand, since a
    // copy of the first point compares equal to all others and breaks the ordering std::sort
    // requires.
    std::sort(points.begin() + 1, points.end(), [&](const glm::vec3& a, const glm::vec3& b) {
        return glm::dot(glm::cross(a - first, b - first), normal) < 0;
    });
}
} // namespace

glm::vec3 SnapToAxis(glm::vec3 v)
{
    const glm::vec3 size = glm::abs(v);
    const int axis = size.x >= size.y && size.x >= size.z ? X : size.y >= size.z ? Y : Z;
    glm::vec3 snapped(0);
    // (0.2, -0.9, 0.3) gives (0, -1, 0). A zero vector falls to x and gives (-1, 0, 0).
    snapped[axis] = v[axis] > 0 ? 1.0f : -1.0f;
    return snapped;
}

glm::vec3 LocalNormal(const ProjectFrame& frame, glm::vec3 worldDirection, bool snap)
{
    const glm::vec3 placed(frame.inverseTransform * glm::vec4(worldDirection, 0));
    // Normals multiply by the axis scale where points divide by it, so they stay perpendicular to
    // the plane. Snapping looks at the result: placed (0.8, 0.6, 0) with correction (1, 2, 1)
    // becomes (0.8, 1.2, 0) before normalizing and snaps to y, not x.
    const glm::vec3 normal = glm::normalize(placed * frame.correction);
    return snap ? SnapToAxis(normal) : normal;
}

glm::vec4 HandPlane(const ProjectFrame& frame, glm::vec3 worldPoint, glm::vec3 worldDirection, bool snap)
{
    return PlaneThrough(LocalNormal(frame, worldDirection, snap), LocalPoint(frame, worldPoint));
}

std::pair<glm::vec4, glm::vec4> HandSlab(const ProjectFrame& frame, glm::vec3 worldPoint, glm::vec3 worldDirection,
                                         float width, bool snap)
{
    const glm::vec3 normal = LocalNormal(frame, worldDirection, snap);
    const glm::vec3 far = LocalPoint(frame, worldPoint + frame.scale * width * worldDirection);
    // The inside of the slab is positive for both planes. In an identity frame, from the origin
    // along +x with width 2, they are (1, 0, 0, 0) and (-1, 0, 0, 2); x = 1 gives 1 in each. The
    // direction must have unit length for the width to hold.
    return {PlaneThrough(normal, LocalPoint(frame, worldPoint)), PlaneThrough(-normal, far)};
}

glm::mat4 ComputePatchMatrix(const ProjectFrame& frame, const glm::mat4& handRotation, glm::vec3 worldDirection,
                             bool snap)
{
    if (!snap)
        return frame.inverseCorrectedTransform * handRotation;
    const glm::vec3 placed(frame.inverseTransform * glm::vec4(worldDirection, 0));
    // The same product as in LocalNormal, so patch and plane snap to the same axis. The patch's
    // normal is its y axis, which the rotations below turn onto x or z; y needs none, and the sign
    // doesn't change the plane.
    const glm::vec3 axis = SnapToAxis(glm::normalize(frame.correction * placed));
    glm::mat4 snapRotation(1);
    if (axis.x != 0)
        snapRotation = glm::mat4(glm::mat3(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1)));
    else if (axis.z != 0)
        snapRotation = glm::mat4(glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)));
    return snapRotation * frame.inverseCorrectedTransform * frame.rotation;
}

std::vector<glm::vec3> IntersectPlaneWithBox(glm::vec4 plane, glm::vec3 min, glm::vec3 max)
{
    std::vector<glm::vec3> points;
    const glm::vec3 normal = Normal(plane);
    for (const int axis : {X, Y, Z})
    {
        const int along = 1 << axis;
        // The bits of the two other axes. For y they are 1 and 4, so across = 5 gives the edge
        // from corner 5 to corner 7.
        const int first = axis == X ? 2 : 1, second = axis == Z ? 2 : 4;
        for (const int across : {0, first, second, first | second})
        {
            const glm::vec3 start = Corner(min, max, across), end = Corner(min, max, across | along);
            const double slope = double(plane[axis]) * (end[axis] - start[axis]);
            // The edge is parallel to the plane or has no length. If it lies in the plane, the
            // edges meeting it at its ends supply its corners.
            if (slope == 0)
                continue;
            // Both ends count: a plane through the min corner, or on a min face, crosses edges only at their starts.
            // A corner found from several edges is dropped again by the outline. In double, as an edge nearly
            // parallel to the plane magnifies every rounding.
            const double t = -(glm::dot(glm::dvec3(normal), glm::dvec3(start)) + plane.w) / slope;
            if (t >= 0 && t <= 1)
                points.push_back(glm::vec3(glm::dvec3(start) + t * glm::dvec3(end - start)));
        }
    }
    return points;
}

std::vector<glm::vec3> NearestBoxFace(glm::vec4 plane, glm::vec3 min, glm::vec3 max)
{
    // Bits of the max ends: x 1, y 2, z 4.
    constexpr std::array k_cornerOrder{7, 6, 3, 2, 0, 4, 1, 5};
    std::array<glm::vec3, 8> corners;
    std::transform(k_cornerOrder.begin(), k_cornerOrder.end(), corners.begin(),
                   [&](int bits) { return Corner(min, max, bits); });
    const glm::vec3 normal = Normal(plane);
    const float length = glm::length(normal);
    const auto distance = [&](const glm::vec3& corner) {
        return std::abs(glm::dot(normal, corner) + plane.w) / length;
    };
    std::stable_sort(corners.begin(), corners.end(),
                     [&](const glm::vec3& a, const glm::vec3& b) { return distance(a) < distance(b); });
    return {corners.begin(), corners.begin() + 4};
}

std::vector<glm::vec3> OutlinePoints(glm::vec4 plane, glm::vec3 min, glm::vec3 max, bool snap)
{
    const glm::vec3 normal = Normal(plane);
    if (normal == glm::vec3(0))
        return {};
    std::vector<glm::vec3> points = IntersectPlaneWithBox(plane, min, max);
    if (points.empty() && snap)
        points = NearestBoxFace(plane, min, max);
    // The tolerance grows with the box: a diagonal of 1000 gives 0.001. A plane touching just one
    // corner yields three copies and ends as a single point.
    points = WithoutRepeats(points, k_samePointShare * glm::distance(min, max));
    SortAroundFirst(points, normal);
    return points;
}

std::vector<std::pair<glm::vec3, glm::vec3>> DashOutline(const std::vector<glm::vec3>& outline, float dash)
{
    std::vector<std::pair<glm::vec3, glm::vec3>> dashes;
    // Written as a negation so that a NaN dash is refused too.
    if (outline.size() < 2 || !(dash > 0))
        return dashes;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const glm::vec3 from = outline[i], to = outline[(i + 1) % outline.size()];
        const float length = glm::distance(from, to);
        if (length == 0)
            continue;
        const glm::vec3 direction = (to - from) / length;
        // Each edge starts with a fresh dash, and its last one is cut at the corner: length 5 with
        // dash 2 gives 0 to 2 and 4 to 5.
        for (float done = 0; done < length; done = std::min(done + dash, length) + dash)
            dashes.emplace_back(from + done * direction, from + std::min(done + dash, length) * direction);
    }
    return dashes;
}

int DialStep(int detent, int previous)
{
    // The wraps come first, as a plain comparison would give them the opposite sign. A move over
    // several detents still counts as one step: 3 to 6 gives 1.
    if (previous == k_lastDetent && detent == 0)
        return 1;
    if (previous == 0 && detent == k_lastDetent)
        return -1;
    return detent > previous ? 1 : detent < previous ? -1 : 0;
}

float ClampSlabWidth(float width, glm::vec3 voxelSize, glm::vec3 dimensions)
{
    const float lowest = glm::compMin(voxelSize), highest = 0.2f * glm::length(dimensions);
    // The upper limit is applied last and wins if the limits cross: one voxel of edge 1 in a 1 by
    // 1 by 1 volume gives about 0.35. std::clamp would be undefined there.
    return std::min(std::max(width, lowest), highest);
}
} // namespace CutPlaneGeometry
