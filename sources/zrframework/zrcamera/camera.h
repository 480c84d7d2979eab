#pragma once

#include <glm/glm.hpp>

namespace ZR
{
/// A viewpoint and its projection. The setters rebuild no matrix: call `UpdateView` or `UpdateProjection` after them.
class Camera
{
public:
    /// A symmetric frustum. Returns the tangent of half the horizontal angle.
    float SetFieldOfView(float verticalDegrees, float aspect);

    /// The tangents of the frustum's four half-angles, all positive for a view that contains its axis.
    /// Vertically they are named as in an image whose rows run downwards: `bottom` bounds the view above its axis.
    void SetExtents(float left, float right, float bottom, float top);
    void SetClipPlanes(float nearDistance, float farDistance);

    /// Also updates the view.
    void UpdateProjection();
    void UpdateView();

    /// A direction of no length leaves the old one.
    void LookAt(const glm::vec3& target);
    void SetDirection(const glm::vec3& direction);
    void SetPosition(const glm::vec3& position);
    void SetUp(const glm::vec3& up) { m_up = up; }

    /// In this mode the camera keeps facing its target as it moves.
    void SetLookAtMode(bool enabled) { m_lookAtMode = enabled; }

    /// The angular resolution of the view being drawn.
    void SetPixelsPerRadian(float pixels) { m_pixelsPerRadian = pixels; }
    float GetPixelsPerRadian() const { return m_pixelsPerRadian; }

    glm::vec3 GetDirection() const { return -m_back; }
    glm::vec3 GetPosition() const { return m_position; }
    glm::vec3 GetUp() const { return m_up; }
    float GetAspect() const { return (m_left + m_right) / (m_bottom + m_top); }
    float GetNearClip() const { return m_near; }
    float GetFarClip() const { return m_far; }

    const glm::mat4& GetProjectionMatrix() const { return m_projection; }
    const glm::mat4& GetWorldMatrix() const { return m_cameraToWorld; }
    const glm::mat4& GetViewMatrix() const { return m_view; }

    /// The view without its translation, as a sky box needs it.
    glm::mat4 GetViewRotationMatrix() const { return glm::mat3(m_view); }

private:
    void Face(const glm::vec3& direction);

    float m_left = 1;
    float m_right = 1;
    float m_bottom = 1;
    float m_top = 1;
    float m_near = 0.07f;
    float m_far = 100;
    glm::vec3 m_up{0};
    glm::vec3 m_back{0, -1, 0};
    glm::vec3 m_position{0};
    glm::vec3 m_target{0, 1, 0};
    glm::mat4 m_projection{1};
    glm::mat4 m_cameraToWorld{1};
    glm::mat4 m_view{1};
    bool m_lookAtMode = false;
    float m_pixelsPerRadian = 0;
};
} // namespace ZR
