/*
 * Compares the decorator's state changes with a table and checks the predicates that read the
 * mode, the first point, waiting and selecting out of a state.
 */
#include "toolchain/tools/decorator/rules/decoratorstates.h"

#include <gtest/gtest.h>

namespace
{
using enum DecoratorState;
using namespace DecoratorStates;

TEST(DecoratorStates, TheGripSelectsFromEitherModeAndReturnsToItWaiting)
{
    struct Row
    {
        DecoratorState before, selection, mode, waiting, reset;
    };
    // Changing the mode keeps a first point, so ArrowPlaced becomes BoxPlaced, while selecting
    // drops it: ArrowPlaced, SelectingArrows, then ArrowWaiting. ToggleMode and Waiting leave a
    // selecting state as it is, and Reset returns to arrows but keeps selecting, so SelectingBoxes
    // becomes SelectingArrows.
    const Row rows[] = {
        {ArrowWaiting, SelectingArrows, BoxWaiting, ArrowWaiting, ArrowWaiting},
        {ArrowPlaced, SelectingArrows, BoxPlaced, ArrowWaiting, ArrowWaiting},
        {BoxWaiting, SelectingBoxes, ArrowWaiting, BoxWaiting, ArrowWaiting},
        {BoxPlaced, SelectingBoxes, ArrowPlaced, BoxWaiting, ArrowWaiting},
        {SelectingArrows, ArrowWaiting, SelectingArrows, SelectingArrows, SelectingArrows},
        {SelectingBoxes, BoxWaiting, SelectingBoxes, SelectingBoxes, SelectingArrows},
    };
    for (const Row& row : rows)
    {
        // A number that the failure message can print to tell which row it was.
        const int before = int(row.before);
        EXPECT_EQ(ToggleSelection(row.before), row.selection) << before;
        EXPECT_EQ(ToggleMode(row.before), row.mode) << before;
        EXPECT_EQ(Waiting(row.before), row.waiting) << before;
        EXPECT_EQ(Reset(row.before), row.reset) << before;
    }
}

TEST(DecoratorStates, EachStateKnowsItsModeAndFirstPoint)
{
    EXPECT_TRUE(IsBoxMode(BoxPlaced) && IsBoxMode(SelectingBoxes) && !IsBoxMode(ArrowPlaced));
    EXPECT_TRUE(HasFirstPoint(ArrowPlaced) && HasFirstPoint(BoxPlaced) && !HasFirstPoint(BoxWaiting));
    EXPECT_TRUE(IsWaiting(ArrowWaiting) && IsWaiting(BoxWaiting) && !IsWaiting(SelectingArrows));
    EXPECT_TRUE(IsSelecting(SelectingBoxes) && !IsSelecting(BoxPlaced));
}
} // namespace
