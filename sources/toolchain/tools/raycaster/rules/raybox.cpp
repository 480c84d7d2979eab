#include "toolchain/tools/raycaster/rules/raybox.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace RayBox
{
float SnapToStep(float width, double step)
{
    if (!(step <= width))
        return float(step);
    const float half = float(width + step * 0.5);
    return float(half - std::fmod(half, step));
}

glm::mat4 ShapeMatrix(float unit, float halfWidth, float distance, float halfDepth)
{
    const glm::mat4 scale = glm::scale(glm::mat4(1), unit * glm::vec3(halfWidth, distance, halfDepth));
    return glm::translate(scale, glm::vec3(0, -1, -1));
}

glm::mat4 LockRotation(LockMode mode)
{
    glm::mat4 rotation(1);
    if (mode == LockMode::Axial)
    {
        rotation[1] = glm::vec4(0, 0, 1, 0);
        rotation[2] = glm::vec4(0, -1, 0, 0);
    }
    else if (mode == LockMode::Sagittal)
    {
        rotation[0] = glm::vec4(0, 1, 0, 0);
        rotation[1] = glm::vec4(-1, 0, 0, 0);
    }
    return rotation;
}
} // namespace RayBox
