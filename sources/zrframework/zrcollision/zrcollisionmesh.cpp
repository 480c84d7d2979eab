/*
 * Answers ray, box and sphere queries on a triangle mesh through a tree of boxes. `Build` keeps
 * the arrays and gives the tree one box for each usable triangle, with the triangle's index as its
 * id. A query hands the tree a cheap test for boxes and a precise one for triangles, which fetches
 * the corners by index. A box test that refused a box holding a hit would hide every triangle in
 * it, so it must err towards acceptance. A null tree stands for a mesh without usable triangles,
 * and each query checks for it first.
 */
#include "zrframework/zrcollision/zrcollisionmesh.h"

#include "zrframework/zrcollision/zraabbtree.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/component_wise.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace ZR
{
namespace
{
using Box = AABBTree::Box;
using Corners = std::array<glm::vec3, 3>;

constexpr double k_infinity = std::numeric_limits<double>::infinity();

bool IsFinite(const glm::vec3& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

/// A ray that finds no gap between triangles with a common edge, and never hits both.
///
/// Corners are sheared so that the ray runs along z through (0, 0). A corner lands on the same floats in every triangle
/// it belongs to, and the side of an edge that the ray passes is then decided exactly.
class Ray
{
public:
    Ray(const glm::vec3& origin, const glm::vec3& direction, const Box& scene)
        : m_origin(origin), m_direction(direction)
    {
        const glm::vec3 size = glm::abs(direction);
        // `Shear` divides by this component. Being the largest, it is not zero for any direction
        // that `IsRay` accepts, and the ratios of the others to it are at most 1.
        m_z = size.x >= std::max(size.y, size.z) ? 0 : size.y >= size.z ? 1 : 2;
        // A scene that reaches 100 units from the origin gets a slack of 0.0001. Rounding to float
        // moves a coordinate by about 6e-8 of its size, far less than that.
        m_slack = 1e-6 * glm::compMax(glm::max(glm::abs(scene.min - origin), glm::abs(scene.max - origin)));
    }

    /// Errs on the side of true, by more than shearing can move a corner.
    bool Enters(const Box& box, double limit) const
    {
        // Starting at 0 refuses boxes behind the origin. The ray is inside the box from the last
        // slab it enters to the first it leaves, so the two bounds close in axis by axis.
        double first = 0.0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const double low = box.min[axis] - m_origin[axis] - m_slack;
            const double high = box.max[axis] - m_origin[axis] + m_slack;
            const double step = m_direction[axis];
            if (step != 0.0)
            {
                // A slab from 2 to 4, seen from 0 with a step of 2, is entered at 1 and left at 2.
                // A negative step meets the high side first.
                first = std::max(first, (step > 0.0 ? low : high) / step);
                limit = std::min(limit, (step > 0.0 ? high : low) / step);
            }
            else if (low > 0.0 || high < 0.0)
                return false;
        }
        return first <= limit;
    }

    // The ray is the point (0, 0) after shearing, so it hits if that point lies on the same side
    // of all three edges. Comparing with the first side instead of a fixed sign accepts both
    // windings.
    std::optional<double> Hit(const Corners& corners) const
    {
        const glm::dvec3 a = Shear(corners[0]), b = Shear(corners[1]), c = Shear(corners[2]);
        const int side = GetSide(a, b);
        if (side == 0 || GetSide(b, c) != side || GetSide(c, a) != side)
            return std::nullopt;

        // Each corner is weighted by the area opposite it: weights 8, 4, 4 with depths 2, 4, 4
        // give 48 / 16 = 3. The sum cannot be zero here, because no weight opposes `side`, and a
        // triangle without area in this view never gets three equal sides.
        const glm::dvec3 weights(Cross(b, c), Cross(c, a), Cross(a, b));
        const double distance = glm::dot(weights, glm::dvec3(a.z, b.z, c.z)) / glm::compAdd(weights);
        // Negative means behind the origin. A triangle through the origin itself is a hit at 0.
        return distance >= 0.0 ? std::optional(distance) : std::nullopt;
    }

private:
    // Slides the corner along the ray until its offset on axis `m_z` is 0, and returns how many
    // directions that took as z. An offset of (1, 2, 6) with direction (1, 0, 2) takes 3 and gives
    // (-2, 2, 3).
    glm::dvec3 Shear(const glm::vec3& corner) const
    {
        const glm::dvec3 offset = glm::dvec3(corner) - m_origin;
        const double along = offset[m_z] / m_direction[m_z];
        // Rounded to floats, whose products are exact in a double.
        const glm::vec3 across = offset - along * m_direction;
        return {across[(m_z + 1) % 3], across[(m_z + 2) % 3], along};
    }

    // Twice the signed area of the triangle (0, 0), a, b. Swapping a and b negates it exactly.
    static double Cross(const glm::dvec3& a, const glm::dvec3& b) { return a.x * b.y - a.y * b.x; }

    /// A ray right on the edge counts as passing through (e, e * e), for a vanishingly small e.
    static int GetSide(const glm::dvec3& a, const glm::dvec3& b)
    {
        // Seen from (e, e * e), the cross product is the sum of these terms times 1, e and e * e,
        // so the first that is not zero decides. Swapping a and b flips each sign, so neighbours
        // that run along an edge in opposite directions get opposite sides.
        for (const double term : {Cross(a, b), a.y - b.y, b.x - a.x})
            if (term != 0.0)
                return term > 0.0 ? 1 : -1;
        // Both ends landed on the same point: the edge has no length or runs along the ray.
        return 0;
    }

    glm::dvec3 m_origin;
    glm::dvec3 m_direction;
    int m_z;
    double m_slack;
};

bool IsRay(const glm::vec3& origin, const glm::vec3& direction)
{
    return IsFinite(origin) && IsFinite(direction) && direction != glm::vec3(0.0f);
}

/// They touch unless a gap shows along a box axis, the triangle's normal, or the cross product of two of their edges.
bool Touches(const Corners& corners, const Box& box)
{
    const glm::dvec3 center = (glm::dvec3(box.min) + glm::dvec3(box.max)) / 2.0;
    const glm::dvec3 half = glm::dvec3(box.max) - center;
    const glm::dvec3 a = glm::dvec3(corners[0]) - center, b = glm::dvec3(corners[1]) - center,
                     c = glm::dvec3(corners[2]) - center;
    const auto separates = [&](const glm::dvec3& axis) {
        // Given a list, `std::minmax` returns values and not references, so nothing here outlives
        // its source.
        const auto [low, high] = std::minmax({glm::dot(a, axis), glm::dot(b, axis), glm::dot(c, axis)});
        // How far the box extends from its centre along the axis: half sizes (1, 2, 3) on axis (1,
        // 0, -1) give 4. The comparisons are strict, so mere contact is no gap, and a zero axis
        // from parallel edges separates nothing.
        const double reach = glm::dot(half, glm::abs(axis));
        return low > reach || high < -reach;
    };

    // Three box axes and nine cross products; the normal comes last and makes thirteen.
    for (const glm::dvec3& side : {glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 1)})
        for (const glm::dvec3& axis : {side, glm::cross(side, b - a), glm::cross(side, c - b), glm::cross(side, a - c)})
            if (separates(axis))
                return false;
    return !separates(glm::cross(b - a, c - a));
}

// Measures from (0, 0, 0), so callers subtract their point first. From (-1, 2, 0) to (3, 2, 0) the
// share is 4 / 16 = 0.25, the nearest point (0, 2, 0) and the distance 2. Equal ends would divide
// 0 by 0, hence the test.
double GetDistanceToSegment(const glm::dvec3& a, const glm::dvec3& b)
{
    const glm::dvec3 edge = b - a;
    const double share = a == b ? 0.0 : std::clamp(-glm::dot(a, edge) / glm::dot(edge, edge), 0.0, 1.0);
    return glm::length(a + share * edge);
}

double GetDistance(const Corners& corners, const glm::dvec3& point)
{
    const glm::dvec3 a = glm::dvec3(corners[0]) - point, b = glm::dvec3(corners[1]) - point,
                     c = glm::dvec3(corners[2]) - point;
    const glm::dvec3 normal = glm::cross(b - a, c - a);
    // True if the point projects strictly inside the triangle. A triangle without area has a zero
    // normal and fails, so it goes on to its edges and the division by the normal's length is
    // never reached.
    const bool isOverFace = glm::dot(glm::cross(a, b), normal) > 0.0 && glm::dot(glm::cross(b, c), normal) > 0.0 &&
                            glm::dot(glm::cross(c, a), normal) > 0.0;
    if (isOverFace)
        return std::abs(glm::dot(a, normal)) / glm::length(normal);
    return std::min({GetDistanceToSegment(a, b), GetDistanceToSegment(b, c), GetDistanceToSegment(c, a)});
}
} // namespace

struct CollisionMesh::Triangle : Corners
{
};

// These are defaulted here because the header only declares `AABBTree`, and `std::unique_ptr`
// needs the complete type to delete it.
CollisionMesh::CollisionMesh() = default;
CollisionMesh::CollisionMesh(CollisionMesh&&) noexcept = default;
CollisionMesh& CollisionMesh::operator=(CollisionMesh&&) noexcept = default;
CollisionMesh::~CollisionMesh() = default;

// Checks nothing: the index must come from the tree, or have passed the range test in `Build`.
// Corner 1 of triangle 2 is entry 7 of `m_triangles`, and if that names vertex 5, its floats start
// at 15.
CollisionMesh::Triangle CollisionMesh::GetTriangle(uint32_t index) const
{
    const auto corner = [&](size_t i) {
        return glm::make_vec3(&m_vertices[m_triangles[size_t(index) * 3 + i] * size_t(3)]);
    };
    return {{corner(0), corner(1), corner(2)}};
}

void CollisionMesh::Build(std::vector<float> vertices, std::vector<uint32_t> triangles)
{
    m_vertices = std::move(vertices);
    m_triangles = std::move(triangles);

    std::vector<AABBTree::Item> items;
    items.reserve(m_triangles.size() / 3);
    for (uint32_t index = 0; index < m_triangles.size() / 3; ++index)
    {
        // Must come before `GetTriangle`, which would read past the vertices. Seven floats make
        // two whole vertices, so index 2 is refused.
        if (std::ranges::max(std::span(m_triangles).subspan(size_t(index) * 3, 3)) >= m_vertices.size() / 3)
            continue;
        // The binding needs the array itself, as a derived type does not inherit its
        // `std::tuple_size`.
        const auto [a, b, c] = Corners(GetTriangle(index));
        if (IsFinite(a) && IsFinite(b) && IsFinite(c))
            items.push_back({{glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))}, index});
    }
    // The tree cannot be built from an empty list. The indices given to it stay valid because
    // left-out triangles remain in `m_triangles`.
    m_tree = items.empty() ? nullptr : std::make_unique<AABBTree>(std::move(items));
}

void CollisionMesh::Clear() { *this = CollisionMesh(); }

bool CollisionMesh::Raycast(const glm::vec3& origin, const glm::vec3& direction, float& distance) const
{
    if (!m_tree || !IsRay(origin, direction))
        return false;

    const Ray ray(origin, direction, m_tree->GetBounds());
    double nearest = k_infinity;
    // `nearest` is captured by reference, so each hit shortens the ray and the boxes beyond it are
    // skipped. The item test returns false even on a hit, to keep the search going for a nearer
    // one.
    m_tree->Search([&](const Box& box) { return ray.Enters(box, nearest); },
                   [&](uint32_t index) {
                       nearest = std::min(nearest, ray.Hit(GetTriangle(index)).value_or(k_infinity));
                       return false;
                   });
    if (nearest < k_infinity)
        distance = float(nearest);
    return nearest < k_infinity;
}

bool CollisionMesh::Raycast(const glm::vec3& origin, const glm::vec3& direction, float& distance, int& hitCount) const
{
    hitCount = 0;
    if (!m_tree || !IsRay(origin, direction))
        return false;

    const Ray ray(origin, direction, m_tree->GetBounds());
    // The limit stays infinite, because crossings beyond the nearest one count too.
    m_tree->Search([&](const Box& box) { return ray.Enters(box, k_infinity); },
                   [&](uint32_t index) {
                       // The first hit replaces whatever the caller had in `distance`; only later
                       // ones are compared with it.
                       if (const std::optional<double> hit = ray.Hit(GetTriangle(index)))
                           distance = hitCount++ == 0 ? float(*hit) : std::min(distance, float(*hit));
                       return false;
                   });
    return hitCount > 0;
}

bool CollisionMesh::IsBoxEmpty(const glm::vec3& corner, const glm::vec3& oppositeCorner) const
{
    // Sorted by component, so any two opposite corners will do.
    const Box probe{glm::min(corner, oppositeCorner), glm::max(corner, oppositeCorner)};
    const auto overlaps = [&](const Box& box) {
        return glm::all(glm::lessThanEqual(box.min, probe.max)) && glm::all(glm::lessThanEqual(probe.min, box.max));
    };
    return !m_tree || !m_tree->Search(overlaps, [&](uint32_t index) { return Touches(GetTriangle(index), probe); });
}

bool CollisionMesh::IntersectsSphere(const glm::vec3& center, float radius) const
{
    const auto reaches = [&](const Box& box) {
        // Clamping the centre to the box gives the box's nearest point to it. Contact at exactly
        // `radius` counts, here as for the triangles.
        return glm::distance(glm::clamp(center, box.min, box.max), center) <= radius;
    };
    return m_tree &&
           m_tree->Search(reaches, [&](uint32_t index) { return GetDistance(GetTriangle(index), center) <= radius; });
}
} // namespace ZR
