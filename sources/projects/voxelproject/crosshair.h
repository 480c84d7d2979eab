#pragma once

#include <glm/vec3.hpp>

class Core;

/// A small cross that marks a point of the loaded volume. Frame thread only.
class Crosshair
{
public:
    explicit Crosshair(Core* core) : m_core(core) {}

    void SetVisible(bool visible) { m_visible = visible; }
    /// In the voxel unit, from the centre of the volume.
    void SetPosition(glm::vec3 position) { m_position = position; }
    glm::vec3 GetPosition() const { return m_position; }

    /// Hands its lines to Core's geometry renderer, once per frame.
    void Draw() const;

private:
    Core* m_core;
    glm::vec3 m_position{0};
    bool m_visible = false;
};
