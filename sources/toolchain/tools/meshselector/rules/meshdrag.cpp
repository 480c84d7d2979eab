/*
 * Plain matrix rules for a grab, with no state of their own.
 */
#include "toolchain/tools/meshselector/rules/meshdrag.h"

#include <glm/gtc/matrix_transform.hpp>

namespace MeshDrag
{
glm::mat4 GetProjectPose(const glm::vec3& projectPosition, const glm::mat3& worldRotation,
                         const glm::mat3& projectRotation)
{
    // The transpose inverts a pure rotation, so `projectRotation` must hold no scale.
    return glm::translate(glm::mat4(1), projectPosition) * glm::mat4(glm::transpose(projectRotation) * worldRotation);
}

glm::mat4 Drag(const glm::mat4& pose, const glm::mat4& grabPose, const glm::mat4& startTransform)
{
    // With the hand unmoved the first two factors cancel and the start transform is left.
    return pose * glm::inverse(grabPose) * startTransform;
}

glm::mat4 ToMeshTransform(const glm::mat4& setTransform, const glm::mat4& combined)
{
    return glm::inverse(setTransform) * combined;
}
} // namespace MeshDrag
