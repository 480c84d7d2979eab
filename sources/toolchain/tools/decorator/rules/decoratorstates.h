#pragma once

/// What the decorator tool waits for. An arrow takes two trigger clicks, its head and then its tail; a box two opposite
/// corners. While the grip is held the tool selects, remembering the mode to return to.
enum class DecoratorState
{
    ArrowWaiting,
    ArrowPlaced, ///< Its first point is placed.
    BoxWaiting,
    BoxPlaced,
    SelectingArrows, ///< Entered from arrow mode.
    SelectingBoxes,  ///< Entered from box mode.
};

namespace DecoratorStates
{
bool IsSelecting(DecoratorState state);
bool IsBoxMode(DecoratorState state);
bool HasFirstPoint(DecoratorState state);
bool IsWaiting(DecoratorState state);

/// Into selection from either mode, dropping a first point, and back to that mode waiting.
DecoratorState ToggleSelection(DecoratorState state);
/// Between arrows and boxes, keeping a first point; selection stays as it is.
DecoratorState ToggleMode(DecoratorState state);
/// The same mode waiting for a first point: after a decoration is pushed, or cancelled.
DecoratorState Waiting(DecoratorState state);
/// Where a reset leaves it: selection stays, anything else waits for an arrow.
DecoratorState Reset(DecoratorState state);
} // namespace DecoratorStates
