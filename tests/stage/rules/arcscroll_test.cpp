/*
 * Checks the rules for scrolling pictures along an arc, using plain numbers without a scene. The
 * angles belong to the visible slots, from the largest down, and first is the list index of the
 * item in slot 0. Scroll() changes both in place when an edge is passed, while Turn() moves the
 * angles by a drag's step and GetDragStep() derives such a step from two hand positions.
 */
#include "stage/rules/arcscroll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ArcScroll;

TEST(ArcScroll, ScrollsForwardUntilTheLastItemsAreShownThenHolds)
{
    // Slot 0 is past 150 and items remain, as 0 + 5 < 7. It drops out, a slot at 70 - 20 = 50
    // joins the end, and first becomes 1.
    std::vector<float> angles = {151, 130, 110, 90, 70};
    int first = 0;
    EXPECT_EQ(Scroll(angles, first, 7), Move::Forward);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(angles, (std::vector<float>{130, 110, 90, 70, 50}));

    // Now 2 + 5 = 7, so the last item is already shown and slot 0 is held at 150.
    first = 2;
    angles = {155, 135, 115, 95, 75};
    EXPECT_EQ(Scroll(angles, first, 7), Move::HeldAtStart);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(angles.front(), 150);

    // Slot 0 has sunk to 125 with items before it, so one returns at 150 and the slot at 45 drops
    // out.
    angles = {125, 105, 85, 65, 45};
    EXPECT_EQ(Scroll(angles, first, 7), Move::Back);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(angles, (std::vector<float>{150, 125, 105, 85, 65}));
}

TEST(ArcScroll, SpringsBackAtTheStart)
{
    // With first at 0, a last angle below 30 is set to 30 and the rest are laid out from it in
    // steps of 20: {100, 29} becomes {50, 30}. The third case has not sunk that far and stays as
    // it is.
    const std::pair<std::vector<float>, std::vector<float>> cases[] = {
        {{125, 105, 85, 65, 29}, {110, 90, 70, 50, 30}},
        {{100, 29}, {50, 30}},
        {{140, 120, 100}, {140, 120, 100}},
    };
    for (auto [angles, expected] : cases)
    {
        int first = 0;
        Scroll(angles, first, int(angles.size()));
        EXPECT_EQ(angles, expected);
        EXPECT_EQ(first, 0);
    }
    std::vector<float> none;
    int first = 0;
    EXPECT_EQ(Scroll(none, first, 3), Move::None);
}

TEST(ArcScroll, ADragTurnsTheWholeArcUnlessItHasReachedAnEnd)
{
    struct Case
    {
        std::vector<float> angles;
        float step;
        // turned is the number of angles that Turn() moves: all of them, or just slot 0 at an end.
        int first, count, turned;
        std::vector<float> after;
    };
    const Case cases[] = {
        // Between the ends the arc keeps its spacing, so the next scroll leaves the new first slot at 130.5.
        {{150, 130, 110, 90, 70}, 0.5f, 1, 7, 5, {150.5f, 130.5f, 110.5f, 90.5f, 70.5f}},
        {{150, 130, 110, 90, 70}, 0.5f, 2, 7, 1, {150.5f, 130, 110, 90, 70}},
        {{110, 90, 70, 50, 29}, -0.5f, 0, 7, 1, {109.5f, 90, 70, 50, 29}},
        {{110, 90, 70, 50, 29}, -0.5f, 1, 7, 5, {109.5f, 89.5f, 69.5f, 49.5f, 28.5f}},
        {{70, 50, 30}, 1, 0, 3, 3, {71, 51, 31}},
    };
    // Each case is copied, because Turn() changes the angles in place.
    for (Case c : cases)
    {
        EXPECT_EQ(Turn(c.angles, c.step, c.first, c.count), c.turned);
        EXPECT_EQ(c.angles, c.after);
    }

    // The picture in slot 0 is dragged until it leaves the arc, which then stops turning: it stays scrolled.
    std::vector<float> angles = {149.5f, 129.5f, 109.5f, 89.5f, 69.5f};
    // Frame 0 turns 149.5 to 150.25. Frame 1 scrolls, leaving 130.25 in front and first at 1,
    // which also ends the turning.
    int first = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        Scroll(angles, first, 7);
        if (first == 0)
            Turn(angles, 0.75f, first, 7);
        EXPECT_EQ(first, frame == 0 ? 0 : 1) << frame;
    }
}

TEST(ArcScroll, FirstIndexStaysWithinTheList)
{
    // With 7 items and 5 slots the largest first is 7 - 5 = 2; with fewer items than slots it is
    // 0.
    EXPECT_EQ(ClampFirst(4, 7, 5), 2);
    EXPECT_EQ(ClampFirst(-1, 7, 5), 0);
    EXPECT_EQ(ClampFirst(3, 2, 5), 0);
    EXPECT_EQ(ClampFirst(1, 7, 5), 1);
}

TEST(ArcScroll, DragStepsAreTheHandsTurnAboutTheCentre)
{
    const glm::vec3 centre(0, 0, 1);
    // The hand's height is ignored, 1 against 3 here. The step is 0.2 radians in degrees, about
    // 11.46, positive when anticlockwise seen from above.
    EXPECT_NEAR(*GetDragStep(centre, {1, 0, 1}, {std::cos(0.2f), std::sin(0.2f), 3}), 0.2f * 57.29578f, 1e-3f);
    EXPECT_NEAR(*GetDragStep(centre, {0, 1, 0}, {1, 1, 0}), -45, 1e-3f);
    EXPECT_FALSE(GetDragStep(centre, {0, 0, 2}, {1, 0, 1})) << "a hand straight above the centre";
    EXPECT_FALSE(GetDragStep(centre, {1, 0, 1}, {0, 0, 0}));
    const std::optional<float> full = GetDragStep(centre, {1, 0, 1}, {0, 1, 1});
    ASSERT_TRUE(full);
    EXPECT_TRUE(std::isfinite(*full));
    EXPECT_NEAR(*full, 90, 1e-3f);
}
} // namespace
