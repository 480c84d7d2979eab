/*
 * Simulates one burst of confetti in closed form: the constructor picks a random offset for each
 * piece, and Update derives positions from the elapsed time alone, so no velocities are stored.
 */
#include "geometryrenderer/confettiemitter.h"

#include "common/colors.h"
#include "geometryrenderer/geometryrenderer.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float k_spread = 0.25f;
constexpr float k_timeScale = 0.1f;
constexpr float k_fall = 29.4f;
constexpr float k_lowestHeight = -0.5f;
constexpr float k_pieceSize = 0.005f;

float RandomOffset()
{
    constexpr int k_largest = 32767;
    // Keeps 15 bits, so that 0 maps to -0.25 and 32767 to 0.25.
    return float(std::rand() & k_largest) / k_largest * 2 * k_spread - k_spread;
}
} // namespace

// A zero direction is kept as it is, since normalising it would divide by zero.
ConfettiEmitter::ConfettiEmitter(const glm::vec3& origin, const glm::vec3& direction)
    : m_origin(origin), m_direction(direction == glm::vec3(0) ? direction : glm::normalize(direction))
{
    for (glm::vec3& offset : m_offsets)
        offset = {RandomOffset(), RandomOffset(), RandomOffset()};
    // The largest possible upward offset; Update relies on this piece being the last in view.
    m_offsets.back().z = k_spread;
}

bool ConfettiEmitter::Update(GeometryRenderer& renderer, float seconds)
{
    m_elapsed += seconds * k_timeScale;
    // Falls from 110 at the start to 11 at an elapsed value of 0.5.
    const float speed = std::pow(100.0f, 1 - 2 * m_elapsed) + 10;
    const glm::vec3 fallen = m_origin - glm::vec3(0, 0, k_fall * m_elapsed * m_elapsed);

    bool isInView = false;
    for (int piece = 0; piece < int(m_offsets.size()); ++piece)
    {
        const glm::vec3 position = fallen + (m_offsets[piece] + m_direction) * speed * m_elapsed;
        isInView = position.z > k_lowestHeight;
        if (isInView)
            renderer.AddVertexIntColor(position, k_pieceSize, GetPaletteColorInt(piece));
    }
    renderer.CommitPoints();
    // Holds the last piece's result, which decides for the whole burst.
    return !isInView;
}
