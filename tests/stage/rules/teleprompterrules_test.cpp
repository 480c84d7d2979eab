/*
 * Checks the teleprompter's calculations without an application: how far a text scrolls, which
 * font style a size selects, whether bytes are UTF-8, and where the panel's corners lie for a
 * given head position. Scrolling is stepped by feeding each result of `Advance` into the next
 * call.
 */
#include "stage/rules/teleprompterrules.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace
{
using namespace TeleprompterRules;

TEST(TeleprompterRules, ScrollsUntilTheNextStepWouldReachTheEnd)
{
    // About 3.138 for this text. With steps of 0.5 * 0.2 = 0.1, 31 frames reach 3.1; the 32nd
    // would reach 3.2, so it switches scrolling off and leaves the offset alone.
    const float limit = GetScrollLimit(1000, 1);
    EXPECT_NEAR(limit, 1000 * 0.005f * 0.99865615f - 1.8553454f, 1e-5f);

    Scroll scroll{0, true};
    int frames = 0;
    for (; scroll.isAuto && frames < 1000; ++frames)
    {
        const Scroll next = Advance(scroll, 0.5f, 0.2f, limit);
        if (next.isAuto)
        {
            EXPECT_FLOAT_EQ(next.offset, scroll.offset + 0.1f);
        }
        scroll = next;
    }
    EXPECT_FALSE(scroll.isAuto);
    EXPECT_LT(scroll.offset, limit);
    EXPECT_GE(scroll.offset + 0.1f, limit);
    EXPECT_EQ(frames, 32);

    // Too short a text to scroll: the first frame switches scrolling off at the top.
    EXPECT_LT(GetScrollLimit(371, 1), 0);
    // 371 * 0.005 * 0.99865615 is about 1.8525, just less than the 1.8553 taken off, so the limit
    // is slightly negative.
    const Scroll stopped = Advance({0, true}, 1, 0.2f, GetScrollLimit(371, 1));
    EXPECT_EQ(stopped.offset, 0);
    EXPECT_FALSE(stopped.isAuto);
    EXPECT_EQ(Advance({0.3f, false}, 1, 0.2f, limit).offset, 0.3f);
}

TEST(TeleprompterRules, FontSizesOutsideTheRangeAreClamped)
{
    const std::pair<int, std::string_view> cases[] = {{0, "Large"}, {1, "Medium"}, {5, "Smallest"},
                                                      {3, "Small"}, {-4, "Large"}, {99, "Smallest"}};
    for (const auto& [size, style] : cases)
        EXPECT_EQ(GetFontStyle(size), style) << size;
}

TEST(TeleprompterRules, TellsWellFormedUtf8)
{
    // The literal is split after \x9F because the following "e" would count as another hex digit.
    // The refused cases include cut sequences, a lone continuation byte, overlong forms, a
    // surrogate, and values above U+10FFFF, the last one accepted.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain text", true},
        {"Gr\xC3\xBC\xC3\x9F"
         "e, \xE6\x9D\xB1\xE4\xBA\xAC",
         true},
        {"\xF0\x9F\x8E\x89", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC3", false},
        {"\xE6\x9D", false},
        {"\x80", false},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"a\xC3(b", false},
        {"Latin-1 \xE9t\xE9", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
}
} // namespace

namespace
{
TEST(TeleprompterRules, ThePanelFacesTheHeadUpright)
{
    const glm::vec3 centre(1, -2, 1.5f);
    for (const glm::vec3 head : {glm::vec3(0, 0, 1.6f), glm::vec3(3, -1, 0.4f), glm::vec3(1.2f, -2.5f, 3)})
    {
        const PanelCorners corners = GetPanelCorners(centre, head, 2.5f);
        const glm::vec3 across = corners.lowerRight - corners.lowerLeft, up = corners.upperLeft - corners.lowerLeft;
        const float degrees =
            glm::degrees(std::acos(glm::dot(glm::normalize(glm::cross(across, up)), glm::normalize(head - centre))));
        EXPECT_LT(degrees, 0.1f);
        EXPECT_NEAR(glm::length(across), 4.0f / 3, 1e-5f);
        EXPECT_NEAR(glm::length(up), 2.5f, 1e-5f);
        EXPECT_NEAR(across.z, 0, 1e-6f) << "the lower edge is level";
        // Lower right plus `up` is the upper right corner; half of each edge back from there is
        // the middle.
        EXPECT_NEAR(glm::distance(corners.lowerRight + up - across / 2.0f - up / 2.0f, centre), 0, 1e-5f);
    }
}
} // namespace
