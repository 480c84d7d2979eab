#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <utility>
#include <vector>

/// The geometry of the cut plane tool, apart from the hands and the renderers: the plane or slab that the hand holds,
/// the orientation of the raw data patch, and the outline of a plane on the data box. A plane (n, w) holds the points
/// p with n·p + w = 0.
namespace CutPlaneGeometry
{
/// What the tool needs of a volume's placement.
struct ProjectFrame
{
    glm::mat4 inverseTransform{1};          ///< World to the placement's frame.
    glm::mat4 inverseCorrectedTransform{1}; ///< World to the volume's local coordinates.
    glm::mat4 rotation{1};                  ///< The placement's rotation.
    glm::vec3 correction{1};                ///< The volume's axis scale.
    float scale = 1;                        ///< The placement's uniform scale.
};

/// ±1 on the axis of the component of largest magnitude, the first on a tie; +1 only for a positive component.
glm::vec3 SnapToAxis(glm::vec3 v);

/// The local normal of a world direction, snapped to an axis on request.
glm::vec3 LocalNormal(const ProjectFrame& frame, glm::vec3 worldDirection, bool snap);
/// The plane through a world point with the local form of a world normal.
glm::vec4 HandPlane(const ProjectFrame& frame, glm::vec3 worldPoint, glm::vec3 worldDirection, bool snap);
/// The slab from the hand's plane to the one `width` project units (times the placement's scale) along the direction:
/// two planes facing each other.
std::pair<glm::vec4, glm::vec4> HandSlab(const ProjectFrame& frame, glm::vec3 worldPoint, glm::vec3 worldDirection,
                                         float width, bool snap);

/// The orientation of the raw data patch in local coordinates; the patch lies in its x-z plane. `handRotation` is the
/// hand's turned transform already in the world.
glm::mat4 ComputePatchMatrix(const ProjectFrame& frame, const glm::mat4& handRotation, glm::vec3 worldDirection,
                             bool snap);

/// Where the plane crosses the twelve edges of the box, ends included, edge by edge: along x, then y, then z. A corner
/// may appear once for each of its edges.
std::vector<glm::vec3> IntersectPlaneWithBox(glm::vec4 plane, glm::vec3 min, glm::vec3 max);
/// The four corners of the box nearest the plane: for a plane outside the box, its nearest face.
std::vector<glm::vec3> NearestBoxFace(glm::vec4 plane, glm::vec3 min, glm::vec3 max);
/// The outline of the plane on the box in convex order, without repeated points; for a plane that misses the box,
/// the nearest face when snapping. Empty for a zero plane.
std::vector<glm::vec3> OutlinePoints(glm::vec4 plane, glm::vec3 min, glm::vec3 max, bool snap);
/// The dashes of a closed outline, as pairs of ends: dashes and gaps both `dash` long.
std::vector<std::pair<glm::vec3, glm::vec3>> DashOutline(const std::vector<glm::vec3>& outline, float dash);

/// The dial's detents run from 0 to `k_lastDetent` and wrap.
constexpr int k_lastDetent = 24;
/// +1 for a step forward from `previous` to `detent`, which narrows the slab, -1 back, 0 for none; once per frame.
int DialStep(int detent, int previous);
constexpr float k_slabWidthStep = 0.01f;

/// A slab is at least the smallest voxel edge and at most a fifth of the volume's diagonal, in project units.
float ClampSlabWidth(float width, glm::vec3 voxelSize, glm::vec3 dimensions);
} // namespace CutPlaneGeometry
