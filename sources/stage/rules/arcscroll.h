#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

/// How the arc of pictures before the podium scrolls. Slot angles are in degrees, slot 0 the leftmost at up to 150.
namespace ArcScroll
{
enum class Move
{
    None,
    /// The first item left the arc and the next one came in at the right.
    Forward,
    /// The item before the first came in at the left.
    Back,
    /// The first slot stopped at 150, as no item follows.
    HeldAtStart,
    /// The arc sprang back so that its last slot sits at 30.
    SprangBack,
};

/// A stored first index that a shrunken list of `count` items no longer allows, within 0 … count − slots.
int ClampFirst(int first, int count, int slots);

/// One frame's scroll of `slots` angles over `count` items, from the first slot's angle.
Move Scroll(std::vector<float>& angles, int& first, int count);

/// Turns the slots by one drag step, the first slot first, and returns how many it turned. At an end of the list the
/// turn stops once the arc reaches its limit there: the first slot past 150 when no item follows, the last below 30
/// when none comes before. Elsewhere the whole arc turns, so that its slots keep their spacing and the next `Scroll`
/// brings the next item in for good.
int Turn(std::vector<float>& angles, float step, int first, int count);

/// The turn in degrees of a hand that went from `last` to `hand` about the arc's centre, in the horizontal plane.
/// Nothing when either lies straight above or below the centre.
std::optional<float> GetDragStep(const glm::vec3& centre, const glm::vec3& last, const glm::vec3& hand);
} // namespace ArcScroll
