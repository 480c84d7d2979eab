/*
 * Works out the podium's pose each frame from the camera and a `Placement` that is carried from
 * call to call. The facing is brought up to date first, then a held handle sets distance and
 * height, and the pose is built from all three.
 */
#include "stage/rules/podiumplacement.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace PodiumPlacement
{
namespace
{
constexpr float k_swingDegrees = 60;
constexpr float k_deskBelowPosition = 0.02f;
/// Below this the camera looks too steeply up or down to tell a horizontal direction.
constexpr float k_smallestHorizontal = 1e-4f;

void Swing(Placement& placement, const glm::vec3& forward, float seconds)
{
    if (placement.facing == glm::vec3(0))
    {
        placement.facing = forward;
        return;
    }
    // Rounding can push the dot product past 1, where `acos` has no value.
    const float angle = std::acos(std::clamp(glm::dot(placement.facing, forward), -1.f, 1.f));
    // Covers the fraction `seconds` of the gap, so 2% at 0.02. The swing ends once within 60
    // degrees, not when straight ahead.
    if (angle > glm::radians(k_swingDegrees))
        placement.facing = glm::normalize(placement.facing + (forward - placement.facing) * seconds);
}

void FollowHandle(Placement& placement, const glm::vec3& head, const glm::vec3& forward, const glm::vec3& handle)
{
    placement.height = handle.z - head.z;
    // Only the part along the view counts; a handle behind the head gives 0.
    placement.distance = std::max(0.f, (handle.x - head.x) * forward.x + (handle.y - head.y) * forward.y);
}
} // namespace

std::optional<Pose> Place(Placement& placement, const glm::vec3& head, const glm::vec3& forward, float seconds,
                          const glm::vec3* handle)
{
    const float horizontal = std::hypot(forward.x, forward.y);
    // In a steep view a held handle is ignored too, so distance and height stay.
    if (horizontal >= k_smallestHorizontal)
    {
        const glm::vec3 level(forward.x / horizontal, forward.y / horizontal, 0);
        Swing(placement, level, seconds);
        if (handle)
            FollowHandle(placement, head, level, *handle);
    }
    else if (placement.facing == glm::vec3(0))
        return std::nullopt;

    // Facing (0, 1, 0) gives right (1, 0, 0), and their cross product below then points up.
    placement.right = glm::normalize(glm::vec3(placement.facing.y, -placement.facing.x, 0));
    const glm::vec3 position = head + placement.facing * placement.distance + glm::vec3(0, 0, placement.height);
    const glm::vec3 facing = glm::normalize(placement.facing);
    glm::mat4 matrix(glm::vec4(placement.right, 0), glm::vec4(facing, 0),
                     glm::vec4(glm::normalize(glm::cross(placement.right, facing)), 0),
                     glm::vec4(position.x, position.y, position.z - k_deskBelowPosition, 1));
    return Pose{position, matrix};
}
} // namespace PodiumPlacement
