#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <optional>

/// Where the podium stands: ahead of the presenter at a distance and height, swinging after them only when they turn
/// well away. World z is up.
namespace PodiumPlacement
{
struct Placement
{
    /// Horizontal, from the presenter to the podium; zero until the first placement.
    glm::vec3 facing{0};
    glm::vec3 right{0};
    /// Horizontal, never negative.
    float distance = 0;
    /// Above the head.
    float height = 0;
};

struct Pose
{
    glm::vec3 position;
    /// Right, facing and up as columns 0 to 2; column 3 a little below the position.
    glm::mat4 matrix;
};

/// One frame: `forward` is the camera's, `handle` where the held podium handle is, if it is held. While the camera
/// looks straight up or down the podium keeps its direction, and before its first placement it is not placed.
std::optional<Pose> Place(Placement& placement, const glm::vec3& head, const glm::vec3& forward, float seconds,
                          const glm::vec3* handle);
} // namespace PodiumPlacement
