/*
 * Checks the rules for node spacing, eraser reach, colour order and brush size on plain values,
 * without a tool or a project.
 */
#include "toolchain/tools/drawing/rules/strokerules.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace StrokeRules;

Records::DrawingNode At(glm::vec3 position) { return {.position = position}; }

TEST(StrokeRules, NodesAreMoreThanOneUnitApart)
{
    EXPECT_FALSE(IsNextNode({0, 0, 0}, {1, 0, 0}));
    // The squares add up to 0.97 here and to 1.08 in the next line, so the distance is measured in
    // space, not by axis.
    EXPECT_FALSE(IsNextNode({0, 0, 0}, {0.6f, 0.6f, 0.5f}));
    EXPECT_TRUE(IsNextNode({0, 0, 0}, {0.6f, 0.6f, 0.6f}));
    EXPECT_TRUE(IsNextNode({5, 5, 5}, {5, 5, 3.9f}));
}

TEST(StrokeRules, TheEraserHitsAStrokeWithANodeWithinReach)
{
    const std::vector stroke = {At({0, 0, 0}), At({2, 0, 0}), At({4, 0, 0})};
    EXPECT_TRUE(Touches(stroke, {2, 0.4f, 0}, 0.5f));
    EXPECT_FALSE(Touches(stroke, {2, 0.5f, 0}, 0.5f)) << "nearer than the reach, not at it";
    EXPECT_FALSE(Touches(stroke, {1, 0, 0}, 0.5f)) << "between nodes is not on the stroke";
    EXPECT_FALSE(Touches({}, {0, 0, 0}, 1));
}

TEST(StrokeRules, TheColourCycleSkipsTheEraser)
{
    struct Row
    {
        int color, step, next;
    };
    // After 6 comes 0 and before 0 comes 6. From 7, the eraser's index, a step of 1 gives 1, as it
    // would from 0.
    for (const Row row : {Row{6, 1, 0}, Row{0, -1, 6}, Row{3, 1, 4}, Row{3, -1, 2}, Row{7, 1, 1}})
        EXPECT_EQ(CycleColor(row.color, row.step), row.next) << row.color << " by " << row.step;
}

TEST(StrokeRules, TheBrushGrowsByAStepOfTheDial)
{
    // Step n gives (n + 1) * 0.005, so step 19 reaches 0.1, and higher steps stay there.
    EXPECT_FLOAT_EQ(GetBrushSize(0), 0.005f);
    EXPECT_FLOAT_EQ(GetBrushSize(19), 0.1f);
    EXPECT_FLOAT_EQ(GetBrushSize(25), 0.1f);
}
} // namespace
