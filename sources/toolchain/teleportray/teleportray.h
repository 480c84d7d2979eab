#pragma once

#include <glm/glm.hpp>

#include <vector>

class GeometryRenderer;

/// The line of scrolling dashes that a controller casts to pick a spot on the floor, z = 0. Frame thread only.
class TeleportRay
{
public:
    struct Dash
    {
        glm::vec3 start;
        glm::vec3 end;
    };

    static constexpr glm::vec3 k_noTarget{-1000, -1000, -1000};

    /// Aims the ray. The hit point stays until the ray is next drawn.
    void Init(const glm::vec3& origin, const glm::vec3& direction);

    /// Components are 0 to 255.
    void SetColour(const glm::ivec3& colour) { m_colour = colour; }

    /// Scrolls the dashes, draws them and finds the hit point.
    void Draw(GeometryRenderer* renderer, float seconds);

    /// What `Draw` does, without the drawing.
    std::vector<Dash> Trace(float seconds);

    /// `k_noTarget` for a ray that rises or starts under the floor. One that ends short of the floor keeps its last
    /// hit.
    glm::vec3 GetHitPoint() const { return m_hitPoint; }

private:
    /// Moves `point` along the ray, and notes the hit point if it goes through the floor.
    void Advance(glm::vec3& point, float distance);

    glm::vec3 m_hitPoint = k_noTarget;
    glm::vec3 m_origin{0};
    glm::vec3 m_direction{0};
    glm::ivec3 m_colour{255};
};
