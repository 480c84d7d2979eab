/*
 * Checks the text that tells a user which buttons to press, and the test for whether those buttons
 * are held. Buttons are plain indices into a list of states, so unknown and out-of-range ones are
 * covered too.
 */
#include "foundation/learningmodules/controllerprompt.h"

#include <gtest/gtest.h>

namespace
{
using namespace ControllerPrompt;
constexpr int k_menu = 0, k_secondary = 1, k_grip = 2, k_trigger = 4;

TEST(ControllerPrompt, NamesTheButtonsAsTheHeadsetLabelsThem)
{
    struct Case
    {
        std::vector<int> buttons;
        Family family;
        const char* prompt;
    };
    // A button without a name adds an empty string but keeps its separator, hence the trailing " +
    // ".
    const Case cases[] = {
        {{k_trigger, k_grip}, Family::Other, "Press Trigger + Grip"},
        {{k_trigger, k_grip}, Family::Oculus, "Press Trigger + A/X"},
        {{k_trigger, k_grip}, Family::WindowsMixedReality, "Press Trigger + B/Y"},
        {{k_trigger, k_secondary}, Family::Other, "Press Trigger + "},
        {{}, Family::Oculus, "Press "},
        {{k_menu, 7, -1}, Family::Other, "Press Menu +  + "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakePrompt(c.buttons, c.family), c.prompt);
    EXPECT_TRUE(IsWindowsMixedRealityModel("WindowsMR: 0x045E/0x066A/0/1"));
    EXPECT_TRUE(IsWindowsMixedRealityModel("WindowsMR: 0x045E/0x066A/0/2"));
    EXPECT_FALSE(IsWindowsMixedRealityModel("WindowsMR: 0x045E/0x066A/0/3"));
}

TEST(ControllerPrompt, CompletesOnlyWhenEveryButtonIsHeld)
{
    const std::vector<int> triggerAndGrip = {k_trigger, k_grip};
    std::vector<int> states(5, 0);
    // 2 and 3 both count as held, while 1 is only a touch.
    states[k_trigger] = 3;
    EXPECT_FALSE(AreAllHeld(triggerAndGrip, false, states));
    states[k_grip] = 1;
    EXPECT_FALSE(AreAllHeld(triggerAndGrip, false, states)) << "touched is not held";
    states[k_grip] = 2;
    EXPECT_TRUE(AreAllHeld(triggerAndGrip, false, states));
    EXPECT_FALSE(AreAllHeld(triggerAndGrip, true, states)) << "the grip is read as the secondary button";
    states[k_secondary] = 2;
    EXPECT_TRUE(AreAllHeld(triggerAndGrip, true, states));
    // With no buttons asked for, nothing is missing. An index outside the five states, 5 or -3,
    // counts as not held.
    EXPECT_TRUE(AreAllHeld({}, false, states));
    EXPECT_FALSE(AreAllHeld({k_trigger, 5}, false, states));
    EXPECT_FALSE(AreAllHeld({-3}, false, states));
}
} // namespace
