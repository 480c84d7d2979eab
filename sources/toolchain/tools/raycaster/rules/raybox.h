#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

/// The box of rays that the ray caster tool holds at the end of the controller, in the volume's coordinates. The box
/// starts at the controller and reaches along its -y; its half-sizes are in box units, a share of the volume's
/// largest edge.
namespace RayBox
{
/// How the box is turned: with the hand, or with its rays along one axis of the data. The values are stored.
enum class RayLockMode : int
{
    Unlocked,
    Axial,    ///< Rays along z.
    Sagittal, ///< Rays along x.
    Coronal   ///< Rays along y.
};

/// The nearest whole multiple of `step`, halves up, and never less than one step.
float SnapToStep(float width, double step);

/// Maps the cube from -1 to 1 onto x in [-a w, a w], y in [-2 a m, 0] and z in [-2 a d, 0], with a the box unit's
/// length, w the half-width, m the ray distance and d the half-depth.
glm::mat4 ShapeMatrix(float unit, float halfWidth, float distance, float halfDepth);

/// The turn of a locked box in the volume's frame: the rays, the box's -y, along the mode's axis. Identity unlocked.
glm::mat4 LockRotation(RayLockMode mode);

/// The volume, as the box is placed in it.
struct Volume
{
    glm::mat4 worldToData;
    glm::mat4 rotation;    ///< Of the data in the room.
    glm::mat4 dataToWorld; ///< Without the voxels' aspect.
};

/// The hand, in the world.
struct Hand
{
    glm::mat4 rotation;
    glm::vec3 position;
};

/// The box's frame in the volume before its sizes, at the hand. Unlocked it turns with the hand; locked, its axes are
/// the data's, and it is flipped when the hand points against the mode's rays.
struct Frame
{
    glm::mat4 matrix{1};
    bool isFlipped = false;

    /// With the flip applied.
    glm::mat4 GetOriented() const;
};

/// A mode out of range gives a box along the data's axes that never flips.
Frame PlaceFrame(RayLockMode mode, const Volume& volume, const Hand& hand);
} // namespace RayBox
