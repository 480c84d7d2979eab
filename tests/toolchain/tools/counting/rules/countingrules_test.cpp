/*
 * Tests the counting tool's rules as plain functions of their arguments, with tables of cases that
 * include NaN, zero and out-of-range input. The choice of an edit, the kernel size and the stride
 * slider are covered separately and share no state.
 */
#include "toolchain/tools/counting/rules/countingrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CountingRules;

namespace
{
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr int k_green = 3, k_red = 0;

struct EditCase
{
    // Printed with a failing case. One row gives the input once and the edit expected in each of
    // the two modes.
    const char* what;
    int color;
    std::optional<PointInReach> near;
    bool thumbOnPad;
    Edit counting;
    Edit proofreading;
};
} // namespace

TEST(CountingRules, ATriggerPressAddsRecoloursMovesOrErasesTheNearestPoint)
{
    // The modes differ where a point is in reach and the thumb is off the pad: counting recolours
    // another colour and adds beside the same one, while proofreading moves the point. The eraser
    // ignores the thumb.
    const EditCase cases[] = {
        {"nothing in reach", k_green, std::nullopt, false, Edit::Add, Edit::Add},
        {"the same colour in reach", k_green, PointInReach{k_green}, false, Edit::Add, Edit::MoveToTip},
        {"another colour in reach", k_green, PointInReach{k_red}, false, Edit::Recolour, Edit::MoveToTip},
        {"another colour, thumb on the pad", k_green, PointInReach{k_red}, true, Edit::Add, Edit::Add},
        {"a temporary point in reach", k_green, PointInReach{k_red, true}, false, Edit::Recolour, Edit::MoveToTip},
        {"the eraser with a point in reach", k_eraser, PointInReach{k_red}, false, Edit::Erase, Edit::Erase},
        {"the eraser with the thumb on the pad", k_eraser, PointInReach{k_red}, true, Edit::Erase, Edit::Erase},
        {"the eraser with nothing in reach", k_eraser, std::nullopt, false, Edit::None, Edit::None},
    };
    for (const EditCase& row : cases)
    {
        EXPECT_EQ(ChooseCountingEdit(row.color, row.near, row.thumbOnPad), row.counting) << row.what;
        EXPECT_EQ(ChooseProofreadingEdit(row.color, row.near, row.thumbOnPad), row.proofreading) << row.what;
    }
}

TEST(CountingRules, TheKernelIsShownInWholeVoxelsFromOneToSixty)
{
    // Stored size divided by diagonal, cut to whole voxels and limited to 1 to 60: 7.9 gives 7. A
    // zero diagonal makes 1 / 0 infinite and so 60, but 0 / 0 is NaN and gives 1.
    const std::tuple<float, float, int> cases[] = {{0, 1.4142f, 1}, {5, 1, 5},  {7.9f, 1, 7}, {1000, 1, 60},
                                                   {k_nan, 1, 1},   {1, 0, 60}, {0, 0, 1},    {-3, 1, 1}};
    for (const auto& [stored, diagonal, voxels] : cases)
        EXPECT_EQ(GetKernelVoxels(stored, diagonal), voxels) << stored << " over " << diagonal;
    // Here NaN gives the upper end, unlike in GetKernelVoxels() above.
    EXPECT_EQ(GetKernelFromSlider(k_nan), 60);
    EXPECT_EQ(GetKernelFromSlider(12.5f), 12.5f);
    EXPECT_EQ(GetKernelFromSlider(1e9f), 60);
    EXPECT_EQ(GetKernelFromSlider(-4), 1);
}

TEST(CountingRules, TheStrideSliderRunsOppositeToTheStrideWithinItsRange)
{
    EXPECT_EQ(GetStrideSlider(1, 4).maximum, 3);
    EXPECT_EQ(GetStrideSlider(1, 4).position, 3);
    EXPECT_EQ(GetStrideSlider(4, 4).position, 0);
    EXPECT_EQ(GetStrideSlider(1, 1).maximum, 1);

    // The position is cut to a whole number and taken from the maximum: 2.7 becomes 2, and 4 - 2
    // is stride 2. Positions outside 0 to 3 are clamped, and NaN keeps the current stride, the 2
    // passed in.
    const std::tuple<float, int> positions[] = {{0, 4}, {3, 1}, {2.7f, 2}, {-2, 4}, {9, 1}, {k_nan, 2}};
    for (const auto& [position, stride] : positions)
        EXPECT_EQ(GetStrideFromSlider(position, 2, 4), stride) << position;
    EXPECT_EQ(GetStrideFromSlider(0, 1, 0), 1) << "without regions";

    // Visited regions are the region count divided by the stride in whole numbers, but at least
    // one: 5 / 2 gives 2, and 1 / 3 is raised to 1.
    EXPECT_EQ(GetRegionCount(4), 5);
    EXPECT_EQ(GetVisitedRegionCount(1, 4), 5);
    EXPECT_EQ(GetVisitedRegionCount(4, 4), 1);
    EXPECT_EQ(GetVisitedRegionCount(2, 4), 2);
    EXPECT_EQ(GetRegionCount(1), 1);
    EXPECT_EQ(GetVisitedRegionCount(3, 1), 1);
}
