#pragma once

#include <glm/vec3.hpp>

class ProjectHost;

/// A small cross that marks a point of the loaded volume. Frame thread only.
class Crosshair
{
public:
    /// Without a host it is never drawn.
    explicit Crosshair(ProjectHost* host) : m_host(host) {}

    void SetVisible(bool visible) { m_visible = visible; }
    /// In the voxel unit, from the centre of the volume.
    void SetPosition(glm::vec3 position) { m_position = position; }
    glm::vec3 GetPosition() const { return m_position; }

    /// Hands its lines to the room's geometry, once per frame.
    void Draw() const;

private:
    ProjectHost* m_host;
    glm::vec3 m_position{0};
    bool m_visible = false;
};
