/*
 * Checks the exact marked-up text of FormatCoordinates() and FormatHeading() and that Toggle()
 * swaps the two frames, with plain values and no application.
 */
#include "toolchain/tools/coordinates/rules/coordinatetexts.h"

#include <gtest/gtest.h>

using namespace CoordinateTexts;

TEST(CoordinateTexts, CoordinatesShowTwoDecimalsOnALineEach)
{
    // The minus sign survives rounding: -0.004 prints as -0.00, while a true 0 prints as 0.00.
    const std::pair<glm::vec3, const char*> cases[] = {
        {{0.1f, 1.25f, -0.333f}, "<c#a0a010ff>0.10</c><n><c#a0a010ff>1.25</c><n><c#a0a010ff>-0.33</c>"},
        {{1234.567f, 0, -0.004f}, "<c#a0a010ff>1234.57</c><n><c#a0a010ff>0.00</c><n><c#a0a010ff>-0.00</c>"},
    };
    for (const auto& [coordinates, text] : cases)
        EXPECT_EQ(FormatCoordinates(coordinates), text);
}

TEST(CoordinateTexts, TheHeadingNamesTheFrameAndTheUnitAndToggleAlternates)
{
    EXPECT_EQ(FormatHeading(Frame::World, "m"), "CoordSys: <c#a0a010ff>World / m</c>");
    EXPECT_EQ(FormatHeading(Frame::Object, "\u03bcm"), "CoordSys: <c#a0a010ff>Object / \u03bcm</c>");
    // The two lines together pin both directions: World gives Object, and Object gives World
    // again.
    EXPECT_EQ(Toggle(Frame::World), Frame::Object);
    EXPECT_EQ(Toggle(Toggle(Frame::World)), Frame::World);
}
