/*
 * Feeds small XML scripts to the tutorial and checks when its steps end and which switches the
 * current step reports. Time enters in seconds through Update while the scripts give milliseconds,
 * and events enter by name. The tutorial is a single shared instance, so each test parses and
 * starts its own script before looking at it.
 */
#include "tutorial/tutorial.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Three kinds of step: one that ends by time alone, one by time or event, and one whose duration
// is no number, so that only its event ends it. The first lists "MenuButton" twice to show which
// entry wins.
constexpr const char* k_steps = R"(<tutorial>
    <step name="look" duration="1000" text="Look around">
        <var name="TriggerButton" value="yes"/>
        <var name="GripButton" value="no"/>
        <var name="MenuButton" value="1"/>
        <var name="NoObjectMover" value="0"/>
        <var name="Missing"/>
        <var name="MenuButton" value="false"/>
    </step>
    <step name="teleport" duration="0x10" endevent="TeleportUnpress"/>
    <step name="move" duration="soon" endevent="MenuMoveStep"/>
</tutorial>)";

// Parsing and starting anew puts the shared instance back at the first step, whatever the test
// before left.
class TutorialSteps : public testing::Test
{
protected:
    TutorialSteps()
    {
        m_tutorial.Parse(k_steps);
        m_tutorial.Start();
    }

    Tutorial& m_tutorial = Tutorial::GetInstance();
};
} // namespace

TEST_F(TutorialSteps, ReadsTheSwitchesOfTheCurrentStep)
{
    EXPECT_TRUE(m_tutorial.GetStepVar("TriggerButton"));
    EXPECT_FALSE(m_tutorial.GetStepVar("GripButton"));
    EXPECT_FALSE(m_tutorial.GetStepVar("MenuButton")) << "the later entry replaces the earlier";
    EXPECT_FALSE(m_tutorial.GetStepVar("NoObjectMover"));
    EXPECT_FALSE(m_tutorial.GetStepVar("Missing"));
    EXPECT_FALSE(m_tutorial.GetStepVar("Unlisted"));
}

TEST_F(TutorialSteps, AStepEndsAfterItsTimeOrOnItsEvent)
{
    m_tutorial.Update(1.0f);
    EXPECT_TRUE(m_tutorial.GetStepVar("TriggerButton")) << "exactly its duration";
    m_tutorial.OnEvent("TeleportUnpress");
    EXPECT_TRUE(m_tutorial.GetStepVar("TriggerButton")) << "the event of another step";
    // Now 1.001 s have passed, more than the 1000 ms. The second step lists no switches, so the
    // same question gives false.
    m_tutorial.Update(0.001f);
    EXPECT_FALSE(m_tutorial.GetStepVar("TriggerButton"));

    // 0x10 is 16 ms, and the event ends it sooner.
    m_tutorial.OnEvent("TeleportUnpress");
    // "soon" reads as 0: only its event ends it.
    m_tutorial.Update(60.0f);
    EXPECT_TRUE(m_tutorial.IsActive());
    m_tutorial.OnEvent("MenuMoveStep");
    EXPECT_FALSE(m_tutorial.IsActive());
}

// The event at the end belongs to the third step, and an event of another step does nothing. The
// tutorial can therefore end here only if the second step has already run out by time.
TEST_F(TutorialSteps, ADurationInHexadecimalCounts)
{
    m_tutorial.Update(1.001f);
    m_tutorial.Update(0.016f);
    EXPECT_TRUE(m_tutorial.IsActive());
    m_tutorial.Update(0.001f);
    m_tutorial.OnEvent("MenuMoveStep");
    EXPECT_FALSE(m_tutorial.IsActive()) << "the second step ran out after 16 ms";
}

TEST_F(TutorialSteps, TextThatIsNoTutorialEndsItAtTheNextUpdate)
{
    m_tutorial.Parse("<steps/>");
    m_tutorial.Start();
    EXPECT_TRUE(m_tutorial.IsActive());
    // Even an update of no time ends a tutorial without steps; starting it does not.
    m_tutorial.Update(0);
    EXPECT_FALSE(m_tutorial.IsActive());
    EXPECT_FALSE(m_tutorial.GetStepVar("TriggerButton"));
}

// Measures each duration by counting updates of 1 ms. "010" gives 12: eleven updates to pass 10 ms
// and one more to end the tutorial. Read as octal it would be 8 ms and give 10.
TEST(TutorialDuration, IsDecimalEvenWithALeadingZeroOrHexadecimalAfter0x)
{
    struct Case
    {
        const char* duration;
        int milliseconds; ///< 0 for a step that only its event ends.
    };
    constexpr Case k_cases[] = {{"010", 10}, {"0x10", 16}, {"250", 250}, {"soon", 0}, {"", 0}};
    constexpr int k_longest = 1000;

    Tutorial& tutorial = Tutorial::GetInstance();
    for (const auto& [duration, milliseconds] : k_cases)
    {
        tutorial.Parse("<tutorial><step duration=\"" + std::string(duration) + "\"/></tutorial>");
        tutorial.Start();
        int elapsed = 0;
        // The bound stops the loop for steps that time never ends; they leave it with a count of
        // 1001.
        while (tutorial.IsActive() && elapsed <= k_longest)
        {
            tutorial.Update(0.001f);
            ++elapsed;
        }
        // The step ends on the first millisecond past its duration, and the tutorial at the update after that.
        EXPECT_EQ(elapsed, milliseconds ? milliseconds + 2 : k_longest + 1) << duration;
    }
}
