/*
 * Holds the decorator's state transitions as pure functions. Each state is split into a shape and
 * a phase through one table, a rule changes one or both, and Join looks the result up again.
 */
#include "toolchain/tools/decorator/rules/decoratorstates.h"

#include <algorithm>
#include <array>

namespace
{
enum class Shape
{
    Arrow,
    Box
};

enum class Phase
{
    Waiting,
    Placed,
    Selecting
};

/// A state is the shape it places, or returns to, and how far it is.
struct Parts
{
    Shape shape;
    Phase phase;

    // Needed by the search in Join.
    bool operator==(const Parts&) const = default;
};

/// In the order of `DecoratorState`.
constexpr std::array<Parts, 6> k_parts{{
    {Shape::Arrow, Phase::Waiting},
    {Shape::Arrow, Phase::Placed},
    {Shape::Box, Phase::Waiting},
    {Shape::Box, Phase::Placed},
    {Shape::Arrow, Phase::Selecting},
    {Shape::Box, Phase::Selecting},
}};

// The enum value is the index, so table and enum must keep the same order.
Parts Split(DecoratorState state) { return k_parts[size_t(state)]; }

// The table has each of the 2 x 3 pairs, so the search succeeds: Box and Placed are found at index
// 3, BoxPlaced.
DecoratorState Join(Shape shape, Phase phase)
{
    return DecoratorState(std::ranges::find(k_parts, Parts{shape, phase}) - k_parts.begin());
}

Shape Other(Shape shape) { return shape == Shape::Arrow ? Shape::Box : Shape::Arrow; }
} // namespace

bool DecoratorStates::IsSelecting(DecoratorState state) { return Split(state).phase == Phase::Selecting; }

bool DecoratorStates::IsBoxMode(DecoratorState state) { return Split(state).shape == Shape::Box; }

bool DecoratorStates::HasFirstPoint(DecoratorState state) { return Split(state).phase == Phase::Placed; }

bool DecoratorStates::IsWaiting(DecoratorState state) { return Split(state).phase == Phase::Waiting; }

DecoratorState DecoratorStates::ToggleSelection(DecoratorState state)
{
    const Parts parts = Split(state);
    // BoxPlaced becomes SelectingBoxes, and from there BoxWaiting.
    return Join(parts.shape, parts.phase == Phase::Selecting ? Phase::Waiting : Phase::Selecting);
}

DecoratorState DecoratorStates::ToggleMode(DecoratorState state)
{
    const Parts parts = Split(state);
    return parts.phase == Phase::Selecting ? state : Join(Other(parts.shape), parts.phase);
}

DecoratorState DecoratorStates::Waiting(DecoratorState state)
{
    const Parts parts = Split(state);
    return parts.phase == Phase::Placed ? Join(parts.shape, Phase::Waiting) : state;
}

DecoratorState DecoratorStates::Reset(DecoratorState state)
{
    // BoxPlaced becomes ArrowWaiting, SelectingBoxes becomes SelectingArrows.
    return Join(Shape::Arrow, IsSelecting(state) ? Phase::Selecting : Phase::Waiting);
}
