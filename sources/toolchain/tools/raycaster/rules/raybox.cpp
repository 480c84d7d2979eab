/*
 * Works out how the box of rays is shaped and where it sits, as plain matrix maths without state.
 * The caller multiplies the oriented frame by `ShapeMatrix`, so a point is scaled, then turned,
 * then moved to the hand. The rays run along the box's negative y.
 */
#include "toolchain/tools/raycaster/rules/raybox.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace RayBox
{
float SnapToStep(float width, double step)
{
    // A width below one step becomes one step; the negated test also catches a width that is not a
    // number.
    if (!(step <= width))
        return float(step);
    // Rounds to the nearest step: width 0.018 with step 0.005 gives 0.0205, less a remainder of
    // 0.0005, so 0.02.
    const float half = float(width + step * 0.5);
    return float(half - std::fmod(half, step));
}

glm::mat4 ShapeMatrix(float unit, float halfWidth, float distance, float halfDepth)
{
    const glm::mat4 scale = glm::scale(glm::mat4(1), unit * glm::vec3(halfWidth, distance, halfDepth));
    // Moves before scaling: a shape from -1 to 1 along y ends up from minus twice the scaled
    // distance to 0, the hand's end.
    return glm::translate(scale, glm::vec3(0, -1, -1));
}

glm::mat4 LockRotation(RayLockMode mode)
{
    glm::mat4 rotation(1);
    if (mode == RayLockMode::Axial)
    {
        rotation[1] = glm::vec4(0, 0, 1, 0);
        rotation[2] = glm::vec4(0, -1, 0, 0);
    }
    else if (mode == RayLockMode::Sagittal)
    {
        rotation[0] = glm::vec4(0, 1, 0, 0);
        rotation[1] = glm::vec4(-1, 0, 0, 0);
    }
    return rotation;
}

namespace
{
/// The way that a locked box's rays run when it is not flipped, in the world.
glm::vec4 RayReference(RayLockMode mode, const glm::mat4& dataToWorld)
{
    switch (mode)
    {
    case RayLockMode::Axial:
        return -dataToWorld[2];
    case RayLockMode::Sagittal:
        return dataToWorld[0];
    case RayLockMode::Coronal:
        return -dataToWorld[1];
    default:
        return glm::vec4(0);
    }
}
} // namespace

glm::mat4 Frame::GetOriented() const
{
    // A half turn about the box's own x axis, which reverses the rays and leaves the position
    // alone.
    return isFlipped ? matrix * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, -1, 0),
                                          glm::vec4(0, 0, 0, 1))
                     : matrix;
}

Frame PlaceFrame(RayLockMode mode, const Volume& volume, const Hand& hand)
{
    const glm::vec4 handInData = volume.worldToData * glm::vec4(hand.position, 1);
    Frame frame;
    if (mode == RayLockMode::Unlocked)
        frame.matrix = volume.worldToData * hand.rotation;
    else
    {
        frame.matrix = LockRotation(mode) * volume.worldToData * volume.rotation;
        const glm::vec4 pointing = hand.rotation * glm::vec4(0, -1, 0, 0);
        // Negative when the hand points more than 90 degrees away from the reference.
        frame.isFlipped = glm::dot(RayReference(mode, volume.dataToWorld), pointing) < 0;
    }
    // Set last, to replace the translation that the products above leave here.
    frame.matrix[3] = handInData;
    return frame;
}
} // namespace RayBox
