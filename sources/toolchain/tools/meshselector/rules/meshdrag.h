#pragma once

#include <glm/glm.hpp>

/// Dragging a mesh with the hand: the mesh keeps, relative to the controller, the pose it had when the grab began.
/// All poses are in the coordinates of the mesh's project.
namespace MeshDrag
{
/// A controller's pose in a project: its position there, and its world rotation taken into the project's axes.
glm::mat4 GetProjectPose(const glm::vec3& projectPosition, const glm::mat3& worldRotation,
                         const glm::mat3& projectRotation);

/// The grabbed mesh's combined transform (mesh set's times mesh's) once the hand has moved from `grabPose` to
/// `pose`.
glm::mat4 Drag(const glm::mat4& pose, const glm::mat4& grabPose, const glm::mat4& startTransform);

/// The mesh's own transform that gives the combined one under the set's transform.
glm::mat4 ToMeshTransform(const glm::mat4& setTransform, const glm::mat4& combined);
} // namespace MeshDrag
