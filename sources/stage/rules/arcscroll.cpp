/*
 * Turns hand movement into slot angles, and those into a new first item. `GetDragStep` gives a
 * step in degrees, `Turn` adds it to the slots, and `Scroll` then shifts the list by at most one
 * item a call.
 */
#include "stage/rules/arcscroll.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

namespace ArcScroll
{
namespace
{
constexpr float k_leftmost = 150;
constexpr float k_stepBackBelow = 130;
constexpr float k_rightmost = 30;
constexpr float k_newLast = 50;
constexpr float k_slotSpacing = 20;
constexpr int k_fullArc = 5;
/// Where a full arc that sprang back has its first slot.
constexpr float k_springBackFirst = 110;
constexpr float k_degreesPerRadian = 57.29578f;
constexpr float k_smallestReach = 1e-6f;
} // namespace

// The inner maximum covers a list shorter than the arc, as `std::clamp` needs its bounds in order.
// With 8 items and 5 slots, a first of 7 becomes 3.
int ClampFirst(int first, int count, int slots) { return std::clamp(first, 0, std::max(0, count - slots)); }

Move Scroll(std::vector<float>& angles, int& first, int count)
{
    const int slots = int(angles.size());
    if (slots == 0)
        return Move::None;
    const float a0 = angles.front();
    if (a0 > k_leftmost && first != count - slots)
    {
        ++first;
        angles.erase(angles.begin());
        // Five slots at 151, 131, 111, 91, 71 become 131, 111, 91, 71, 50, so the spacing stays
        // near 20.
        angles.push_back(k_newLast);
        return Move::Forward;
    }
    if (a0 < k_stepBackBelow && first != 0)
    {
        --first;
        angles.pop_back();
        angles.insert(angles.begin(), k_leftmost);
        return Move::Back;
    }
    if (a0 > k_leftmost)
    {
        angles.front() = k_leftmost;
        return Move::HeldAtStart;
    }
    if (angles.back() < k_rightmost)
    {
        // Five slots go to 110, 90, 70, 50, 30, and three to 70, 50, 30.
        for (int i = 0; i < slots; ++i)
            angles[i] = (slots - k_fullArc) * k_slotSpacing + k_springBackFirst - k_slotSpacing * i;
        return Move::SprangBack;
    }
    return Move::None;
}

int Turn(std::vector<float>& angles, float step, int first, int count)
{
    const int slots = int(angles.size());
    const bool isAtEnd = first == count - slots, isAtStart = first == 0;
    for (int turned = 0; turned < slots;)
    {
        angles[size_t(turned++)] += step;
        if ((isAtEnd && angles.front() > k_leftmost) || (isAtStart && angles.back() < k_rightmost))
            return turned;
    }
    return slots;
}

std::optional<float> GetDragStep(const glm::vec3& centre, const glm::vec3& last, const glm::vec3& hand)
{
    const glm::vec2 from(last.x - centre.x, last.y - centre.y), to(hand.x - centre.x, hand.y - centre.y);
    if (glm::length(from) < k_smallestReach || glm::length(to) < k_smallestReach)
        return std::nullopt;
    const glm::vec2 l = glm::normalize(from), h = glm::normalize(to);
    // The cross product of two unit vectors is the sine of the angle between them: (1, 0) to (0,
    // 1) gives 90. Rounding may pass 1, where `asin` has no value.
    return std::asin(std::clamp(l.x * h.y - l.y * h.x, -1.f, 1.f)) * k_degreesPerRadian;
}
} // namespace ArcScroll
