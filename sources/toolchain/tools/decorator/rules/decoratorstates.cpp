#include "toolchain/tools/decorator/rules/decoratorstates.h"

using enum DecoratorState;

bool DecoratorStates::IsSelecting(DecoratorState state)
{
    return state == SelectingArrows || state == SelectingBoxes;
}

bool DecoratorStates::IsBoxMode(DecoratorState state)
{
    return state == BoxWaiting || state == BoxPlaced || state == SelectingBoxes;
}

bool DecoratorStates::HasFirstPoint(DecoratorState state)
{
    return state == ArrowPlaced || state == BoxPlaced;
}

bool DecoratorStates::IsWaiting(DecoratorState state)
{
    return state == ArrowWaiting || state == BoxWaiting;
}

DecoratorState DecoratorStates::ToggleSelection(DecoratorState state)
{
    switch (state)
    {
    case ArrowWaiting:
    case ArrowPlaced:
        return SelectingArrows;
    case BoxWaiting:
    case BoxPlaced:
        return SelectingBoxes;
    case SelectingArrows:
        return ArrowWaiting;
    case SelectingBoxes:
        return BoxWaiting;
    }
    return state;
}

DecoratorState DecoratorStates::ToggleMode(DecoratorState state)
{
    switch (state)
    {
    case ArrowWaiting:
        return BoxWaiting;
    case ArrowPlaced:
        return BoxPlaced;
    case BoxWaiting:
        return ArrowWaiting;
    case BoxPlaced:
        return ArrowPlaced;
    case SelectingArrows:
    case SelectingBoxes:
        return state;
    }
    return state;
}

DecoratorState DecoratorStates::Waiting(DecoratorState state)
{
    switch (state)
    {
    case ArrowPlaced:
        return ArrowWaiting;
    case BoxPlaced:
        return BoxWaiting;
    default:
        return state;
    }
}

DecoratorState DecoratorStates::Reset(DecoratorState state)
{
    return IsSelecting(state) ? SelectingArrows : ArrowWaiting;
}
