/*
 * Walks along a straight ray in dashes and gaps, drawing the dashes and noting where the walk
 * crosses the floor at z = 0. `Init` must set the ray before `Draw`, whose call to `Trace` also
 * updates the hit point.
 */
#include "toolchain/teleportray/teleportray.h"

#include "geometryrenderer/geometryrenderer.h"

#include <algorithm>

namespace
{
constexpr float k_dashLength = 0.18f; ///< And that of a gap.
constexpr float k_dashWidth = 0.005f;
constexpr float k_scrollSpeed = 0.6f;
constexpr int k_maxDashes = 50;

/// How far the pattern has moved outward. All rays scroll in step.
float s_scroll = 0;
} // namespace

void TeleportRay::Init(const glm::vec3& origin, const glm::vec3& direction)
{
    m_origin = origin;
    // Normalizing a zero vector would give NaN, so it is kept as zero.
    m_direction = direction == glm::vec3(0) ? direction : glm::normalize(direction);
}

void TeleportRay::Draw(GeometryRenderer* renderer, float seconds)
{
    for (const Dash& dash : Trace(seconds))
    {
        renderer->AddVertexIntColor(dash.start, k_dashWidth, m_colour);
        renderer->AddVertexIntColor(dash.end, k_dashWidth, m_colour);
        renderer->CommitLines();
    }
}

std::vector<TeleportRay::Dash> TeleportRay::Trace(float seconds)
{
    s_scroll += seconds * k_scrollSpeed;
    // One dash and one gap make a period of 0.36, after which the pattern repeats.
    if (s_scroll > 2 * k_dashLength)
        s_scroll = 0;

    std::vector<Dash> dashes;
    glm::vec3 point = m_origin;
    // At a scroll of 0.25, a partial dash of 0.07 leaves the origin, a gap of 0.18 follows, and
    // full dashes start at 0.25. At 0.1 there is only a gap of 0.1 first.
    if (s_scroll > k_dashLength)
    {
        Advance(point, s_scroll - k_dashLength);
        dashes.push_back({m_origin, point});
    }
    Advance(point, std::min(s_scroll, k_dashLength));

    for (int i = 0; i < k_maxDashes; ++i)
    {
        const glm::vec3 start = point;
        Advance(point, k_dashLength);
        // The dash that passes below the floor is not drawn, but `Advance` has already stored its
        // crossing.
        if (point.z < 0)
            break;
        dashes.push_back({start, point});
        Advance(point, k_dashLength);
    }

    if (m_origin.z <= 0 || m_direction.z > 0)
        m_hitPoint = k_noTarget;
    return dashes;
}

void TeleportRay::Advance(glm::vec3& point, float distance)
{
    const glm::vec3 start = point;
    point += m_direction * distance;
    // From z = 0.1 to z = -0.05 the fraction is 0.1 / 0.15, two thirds of the step. The condition
    // keeps the divisor above zero.
    if (start.z > 0 && point.z <= 0)
        m_hitPoint = glm::mix(start, point, start.z / (start.z - point.z));
}
