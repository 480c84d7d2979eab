#pragma once

#include <glm/vec3.hpp>

#include <array>

class GeometryRenderer;

/// One burst of coloured points, which slow down and fall through the floor.
class ConfettiEmitter
{
public:
    ConfettiEmitter(const glm::vec3& origin, const glm::vec3& direction);

    /// Moves the pieces on and adds them to the renderer. True once the burst is over.
    bool Update(GeometryRenderer& renderer, float seconds);

private:
    glm::vec3 m_origin;
    glm::vec3 m_direction;
    /// How each piece strays from the direction. The last flies highest, and so lands last.
    std::array<glm::vec3, 20> m_offsets;
    float m_elapsed = 0;
};
