#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

/// The symmetric 4 x 4 matrix of the squared distance to a plane (a, b, c, d): aa, ab, ac, ad, bb, bc, bd, cc, cd, dd.
struct Quadric
{
    std::array<double, 10> q{};

    static Quadric OfPlane(double a, double b, double c, double d);
    Quadric& operator+=(const Quadric& other);
    friend Quadric operator+(Quadric a, const Quadric& b) { return a += b; }
    double Error(const glm::dvec3& point) const;
};

struct SimplifierTriangle
{
    std::array<int32_t, 3> v{};
    /// The cost of collapsing the edges (v0, v1), (v1, v2), (v2, v0), and the least of them.
    std::array<double, 4> err{};
    int32_t deleted = 0;
    int32_t dirty = 0;
    glm::vec3 n{0};
};

struct SimplifierVertex
{
    glm::vec3 p{0};
    int32_t tstart = 0; ///< The vertex's first entry in the reference list.
    int32_t tcount = 0;
    Quadric q;
    int32_t border = 0; ///< On an open border.
};

struct TriangleRef
{
    int32_t triangle;
    int32_t corner;
};

/// Reduces a triangle mesh by collapsing its cheapest edges first, the cost of an edge being the summed squared
/// distances of the collapsed point to the planes of the triangles around both ends. The threshold for a collapse
/// grows with each pass over the triangles.
///
/// Fill `triangles` (only `v`) and `vertices` (only `p`), call `Simplify` once, and read both back. One thread.
class MeshSimplifier
{
public:
    /// Stops at `targetCount` triangles or after 100 passes, whichever comes first, and removes unused vertices.
    /// A higher `aggressiveness` raises the threshold faster. With `verbose` it reports progress on standard output.
    void Simplify(int32_t targetCount, double aggressiveness, bool verbose = false);

    /// Removes deleted triangles after the first pass; in the first, computes normals, quadrics, costs and borders.
    /// Always rebuilds the references.
    void RefreshTopology(int iteration);
    /// The cost of collapsing the edge (i0, i1) into `point`, which it chooses.
    double EdgeCollapseCost(int i0, int i1, glm::vec3& point) const;
    /// Drops deleted triangles and unused vertices.
    void Compact();

    std::vector<SimplifierTriangle> triangles;
    std::vector<SimplifierVertex> vertices;
    std::vector<TriangleRef> refs;

private:
    bool WouldFlip(const glm::vec3& point, int vertex, int other, std::vector<int>& willVanish) const;
    void Relink(int vertex, int into, const std::vector<int>& willVanish, int& deletedCount);
    void UpdateCosts(SimplifierTriangle& triangle) const;
    void FindBorders();
};
