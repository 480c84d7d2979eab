/*
 * Derives a camera's projection and view matrices from its position, up vector, clip planes and
 * frustum extents. The viewing direction is stored reversed, as the camera's z axis, since the
 * camera looks along its negative z.
 */
#include "zrframework/zrcamera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace ZR
{
namespace
{
/// The camera's x axis. Where `up` does not settle it, as when looking straight down, a world axis stands in.
glm::vec3 RightAxis(const glm::vec3& up, const glm::vec3& back)
{
    constexpr float k_minSquaredLength = 1e-12f;
    // A candidate parallel to the back vector gives a zero cross product and is passed over. With
    // up and back both (0, 0, 1), the first two fail and the y axis yields (1, 0, 0).
    for (const glm::vec3& candidate : {up, glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)})
    {
        const glm::vec3 right = glm::cross(candidate, back);
        if (glm::dot(right, right) > k_minSquaredLength)
            return glm::normalize(right);
    }
    return {1, 0, 0};
}
} // namespace

float Camera::SetFieldOfView(float verticalDegrees, float aspect)
{
    // For 90 degrees and an aspect of 1.5 the tangents are 1 and 1.5.
    const float vertical = std::tan(glm::radians(verticalDegrees) / 2);
    const float horizontal = aspect * vertical;
    SetExtents(horizontal, horizontal, vertical, vertical);
    return horizontal;
}

void Camera::SetExtents(float left, float right, float bottom, float top)
{
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
}

void Camera::SetClipPlanes(float nearDistance, float farDistance)
{
    m_near = nearDistance;
    m_far = farDistance;
}

void Camera::UpdateProjection()
{
    // Depth runs from -1 at the near plane to 1 at the far one. Neither pair of opposite extents
    // may sum to zero, and the planes must differ, as these are divisors.
    m_projection = glm::mat4(0);
    m_projection[0][0] = 2 / (m_left + m_right);
    m_projection[1][1] = 2 / (m_bottom + m_top);
    m_projection[2][0] = (m_right - m_left) / (m_left + m_right);
    m_projection[2][1] = (m_bottom - m_top) / (m_bottom + m_top);
    m_projection[2][2] = (m_near + m_far) / (m_near - m_far);
    m_projection[2][3] = -1;
    m_projection[3][2] = -2 * m_far * m_near / (m_far - m_near);
    UpdateView();
}

void Camera::UpdateView()
{
    const glm::vec3 right = RightAxis(m_up, m_back);
    // The second axis is recomputed, so m_up need not be perpendicular to the view. That keeps the
    // matrix orthonormal, and its transpose can serve as its inverse below.
    const glm::mat4 orientation = glm::mat3(right, glm::cross(m_back, right), m_back);
    m_cameraToWorld = glm::translate(glm::mat4(1), m_position) * orientation;
    m_view = glm::translate(glm::transpose(orientation), -m_position);
}

void Camera::LookAt(const glm::vec3& target)
{
    m_target = target;
    Face(target - m_position);
}

void Camera::SetDirection(const glm::vec3& direction)
{
    m_target = m_position + direction;
    Face(direction);
}

void Camera::SetPosition(const glm::vec3& position)
{
    m_position = position;
    if (m_lookAtMode)
        Face(m_target - position);
}

void Camera::Face(const glm::vec3& direction)
{
    if (glm::dot(direction, direction) > 0)
        m_back = -glm::normalize(direction);
}
} // namespace ZR
