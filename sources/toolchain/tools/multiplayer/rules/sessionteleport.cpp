/*
 * Computes, without keeping any state, the turn and the shift that bring a viewer to another
 * user's head. The two are separate so that the caller can turn the world before it reads the head
 * position for the shift.
 */
#include "toolchain/tools/multiplayer/rules/sessionteleport.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SessionTeleport
{
namespace
{
/// Shorter horizontal directions than this have no heading.
constexpr float k_shortest = 1e-6f;

std::optional<glm::vec2> Heading(const glm::mat4& pose)
{
    const glm::vec2 forward(-pose[2].x, -pose[2].y);
    const float length = glm::length(forward);
    // The negated comparison also catches a length that is NaN.
    if (!(length >= k_shortest))
        return std::nullopt;
    return forward / length;
}
} // namespace

bool IsFinite(const glm::mat4& head)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!std::isfinite(head[column][row]))
                return false;
    return true;
}

std::optional<float> FacingTurn(const glm::mat4& otherHead, const glm::mat4& roomMatrix)
{
    if (!IsFinite(otherHead))
        return std::nullopt;
    const std::optional a = Heading(otherHead), b = Heading(roomMatrix);
    if (!a || !b)
        return std::nullopt;
    // Rounding can put the sine of two unit vectors just past 1.
    const float angle = std::asin(std::clamp(a->y * b->x - a->x * b->y, -1.0f, 1.0f));
    // The arcsine reaches only a quarter turn either way, so a negative cosine selects the other
    // half: at 135 degrees it yields 45, and 180 - 45 restores 135.
    return a->x * b->x + a->y * b->y < 0 ? std::numbers::pi_v<float> - angle : angle;
}

glm::vec3 MoveOnto(const glm::vec3& translation, const glm::vec3& ownHead, const glm::mat4& otherHead)
{
    return translation + (glm::vec3(otherHead[3]) - ownHead);
}
} // namespace SessionTeleport
