#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"

#include <array>
#include <functional>
#include <string>

/// Cutting a mesh in two along a plane, and joining two meshes into one. Pure functions over `MeshGeometry`, safe on
/// any thread for meshes that no other thread changes meanwhile.
namespace MeshSplit
{
/// A point and a normal in the space of the vertex positions. The normal need not be of unit length.
struct Plane
{
    glm::vec3 point{0};
    glm::vec3 normal{0, 0, 1};
};

/// A vertex is on the positive side if it lies strictly in front of the plane, and on the negative one otherwise,
/// also when its distance is not a number.
enum class Side : uint8_t
{
    Positive,
    Negative,
};

struct Halves
{
    MeshGeometry positive;
    MeshGeometry negative;
};

/// Copies each triangle to the side of its vertices, and cuts those that straddle the plane: one triangle on the side
/// of the lone vertex, two on the other, all wound as the source. A vertex made on a cut edge is made once per side,
/// so both halves stay closed along the cut. Positions are interpolated and so are the texture coordinates; the
/// normal and colour words are copied from the corner that is not alone. Each half takes 16-bit indices if its
/// vertices allow them.
Halves SplitMeshByPlane(const MeshGeometry& source, const Plane& plane);

/// Rotates a triangle whose corners lie on both sides so that the corner alone on its side comes last, keeping the
/// winding. Returns the side of the first two.
Side OrderTriangleByPlane(const std::array<Side, 3>& sides, std::array<uint32_t, 3>& triangle);

/// The first mesh's vertices and then the second's, each reduced to its first four words, and the triangles of both.
/// The result takes 16-bit indices only if both operands have them and their vertices together allow them.
MeshGeometry MergeMeshes(const MeshGeometry& first, const MeshGeometry& second);

/// The suffix that each result puts before the extension of its source's name.
constexpr const char* k_positiveSuffix = "_p";
constexpr const char* k_negativeSuffix = "_n";
constexpr const char* k_mergedSuffix = "_m";

/// "a.obj" with "_p" gives "a_p.obj", or "a_p_2.obj", "a_p_3.obj" … for the first that is not taken.
std::string ChooseResultName(const std::string& source, const std::string& suffix,
                             const std::function<bool(const std::string&)>& isTaken);
} // namespace MeshSplit
