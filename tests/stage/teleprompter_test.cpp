/*
 * Runs the teleprompter inside the application, from stored scripts to the text seen in the
 * headset. Scripts are created through the library and then loaded by name, or picked up by the
 * teleprompter itself after a restart or in single-script mode. Scrolling advances with stepped
 * frames, so the expected offsets follow from speed and frame count. The last tests tie the
 * panel's position to the drone camera and to the wearer's head.
 */
#include "core.h"
#include "datalibraries/teleprompterscriptlibrary.h"
#include "stage/dronecamera.h"
#include "stage/teleprompter.h"
#include "support/application/headsettest.h"
#include "support/platform/scopedenvironment.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrtextengine/textengine.h"

#include <gmock/gmock.h>

namespace
{
/// Many lines, so that the text scrolls.
std::string LongText()
{
    std::string text;
    for (int line = 0; line < 60; ++line)
        text += "Line " + std::to_string(line) + " of the talk.\r\n";
    return text;
}

class Prompter : public HeadsetTest
{
protected:
    Teleprompter& Prompt() { return *GetCore().GetTeleprompter(); }
    TeleprompterScriptLibrary& Scripts() { return *GetCore().GetTeleprompterScriptLibrary(); }
};

TEST_F(Prompter, ShowsTheHintWithoutScriptsAndScriptsByTheirStoredNames)
{
    EXPECT_EQ(Prompt().GetCurrentScript(), "");
    Prompt().ReloadCurrentScript();
    EXPECT_EQ(Prompt().GetCurrentScript(), "");

    const ScopedEnvironment locale("LANG", "C");
    // The dot belongs to the name and must survive storing and listing; cutting at it as if an
    // extension followed would give "v1". The expected order is that of creation, not of the
    // alphabet.
    ASSERT_TRUE(Scripts().CreateScript("v1.2 intro", "Grüße, 東京"));
    ASSERT_TRUE(Scripts().CreateScript("Plain", "Hello"));
    EXPECT_THAT(Prompt().GetScriptNames(), testing::ElementsAre("v1.2 intro", "Plain"));
    Prompt().LoadScript("v1.2 intro");
    EXPECT_EQ(Prompt().GetCurrentScript(), "v1.2 intro");
    EXPECT_EQ(Prompt().GetScrollOffset(), 0);

    // The home folder stays the same, so both scripts are still stored when the application comes
    // up again.
    Restart();
    EXPECT_EQ(Prompt().GetCurrentScript(), "v1.2 intro") << "the first script, at start-up";

    Prompt().LoadScript("missing");
    EXPECT_EQ(Prompt().GetCurrentScript(), "") << "an unreadable script shows the hint";
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, so the text is not UTF-8.
    // Unlike a missing script, it still becomes the current one.
    ASSERT_TRUE(Scripts().CreateScript("Broken", "\xc3\x28"));
    Prompt().LoadScript("Broken");
    EXPECT_EQ(Prompt().GetCurrentScript(), "Broken");
}

TEST_F(Prompter, ScrollsAtItsSpeedUntilTheEndAndThenStops)
{
    ASSERT_TRUE(Scripts().CreateScript("Talk", LongText().c_str()));
    Prompt().LoadScript("Talk");
    Prompt().SetIsShown(true);
    Prompt().SetScrollSpeed(0.2f);
    RunFrames(1);
    ASSERT_NE(Prompt().GetPanelTexture(), nullptr);

    Prompt().ToggleAutoScroll();
    const float start = Prompt().GetScrollOffset();
    // Sixty frames of 1/60 s make one second, so speed 0.2 moves the text by 0.2.
    Step(60);
    EXPECT_NEAR(Prompt().GetScrollOffset() - start, 0.2f, 1e-3f);
    // At 6 a second the text moves 0.1 a frame, which brings the end within reach of the time that
    // `StepUntil` allows.
    Prompt().SetScrollSpeed(6);
    ASSERT_TRUE(StepUntil([&] { return !Prompt().GetAutoScroll(); }));
    const float end = Prompt().GetScrollOffset();
    Step(30);
    EXPECT_EQ(Prompt().GetScrollOffset(), end);
    EXPECT_GT(end, 1);

    // The panel is hidden, or a narration plays: nothing moves.
    Prompt().ResetScroll();
    // Scrolling switched itself off at the end, so this toggle turns it on again; the hidden panel
    // alone must hold the offset at 0.
    Prompt().ToggleAutoScroll();
    Prompt().SetIsShown(false);
    Step(10);
    EXPECT_EQ(Prompt().GetScrollOffset(), 0);
}

TEST_F(Prompter, InSingleScriptModeThePanelIsAsHighAsTheText)
{
    ASSERT_TRUE(Scripts().CreateScript("Talk", LongText().c_str()));
    Prompt().SetIsShown(true);
    Prompt().SetSingleScript(true);
    Step();
    // No script was loaded by name. The height worked out below is that of this text, so the test
    // stops here if another one is current.
    ASSERT_EQ(Prompt().GetCurrentScript(), "Talk");

    TextEngine& engine = TextEngine::GetInstance();
    const glm::ivec2 dpi = engine.GetDPI();
    // The text engine is one shared instance. The text is measured at 144 DPI, and the previous
    // value is put back afterwards so that the application goes on with its own.
    engine.SetDPI(144, 144);
    const int style = engine.GetFontStyleIndex("Regular");
    float descent = 0;
    const glm::ivec2 size =
        engine.GetTextSize(engine.GetWordWrappedString(LongText(), 580, style), glm::ivec4(255), style, &descent);
    engine.SetDPI(dpi.x, dpi.y);
    EXPECT_EQ(Prompt().GetPanelSize(), glm::ivec2(600, int(descent * 0.5f + float(size.y))));
    EXPECT_GT(Prompt().GetPanelSize().y, 400);

    Prompt().SetSingleScript(false);
    Step();
    EXPECT_EQ(Prompt().GetPanelSize(), glm::ivec2(600, 400));
}

TEST_F(Prompter, TheDroneTakesItAlongAsItMoves)
{
    DroneCamera& drone = *GetCore().GetDroneCamera();
    drone.SetFocusPoint({0, 0, 1.5f});
    drone.SetDronePosition({2, 0, 1.5f});
    Prompt().SetPosition({1.5f, 0.5f, 1.5f});
    drone.SetDronePosition({2, 0, 1.5f});
    EXPECT_EQ(Prompt().GetPosition(), glm::vec3(1.5f, 0.5f, 1.5f));
    // A quarter turn about the focus turns the teleprompter with it, at the same distance.
    drone.SetDronePosition({0, 2, 1.5f});
    EXPECT_NEAR(glm::distance(Prompt().GetPosition(), glm::vec3(-0.5f, 1.5f, 1.5f)), 0, 1e-5f);
}

TEST_F(Prompter, KeepsItsPlaceInTheDronesViewAlsoStraightAboveTheFocus)
{
    DroneCamera& drone = *GetCore().GetDroneCamera();
    const glm::vec3 focus(0, 0, 1.5f);
    drone.SetFocusPoint(focus);
    drone.SetDronePosition({2, 0, 1.5f});
    Step();
    Prompt().SetPosition({1.5f, 0.5f, 1.7f});
    // The teleprompter's position in the drone's own coordinates, which stays constant while the
    // two move as one.
    const auto inView = [&] {
        return glm::vec3(glm::inverse(drone.GetTransform()) * glm::vec4(Prompt().GetPosition(), 1));
    };
    const glm::vec3 seen = inView();
    // Directly above and below the focus the view runs along z, where z cannot serve as the up
    // direction. The last place is 1.5 from the focus instead of 2, so the distance changes too.
    // `seen` is not renewed, so errors that add up over the moves would show.
    for (const glm::vec3 position :
         {focus + glm::vec3(0, 0, 2), glm::vec3(0, 2, 1.5f), focus - glm::vec3(0, 0, 2), glm::vec3(-1, -1, 2)})
    {
        drone.SetDronePosition(position);
        EXPECT_NEAR(glm::distance(inView(), seen), 0, 1e-4f) << position.x << ' ' << position.y << ' ' << position.z;
        Step();
    }
}

TEST_F(Prompter, ShowsItsTextBeforeTheHeadset)
{
    ASSERT_TRUE(Scripts().CreateScript("Talk", ("<b>Grüße, 東京</b>\r\n" + LongText()).c_str()));
    Open();
    HideSurroundings();
    EnterVR();
    // Read after entering VR, so that the panel hangs 1.2 along +y from where the head really is.
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    Prompt().SetPosition(head + glm::vec3(0, 1.2f, 0));
    Prompt().SetIsShown(true);
    RunFrames(2);
    const Picture seen = SeeWith(Left);
    seen.Save("teleprompter");
    EXPECT_GT(seen.CountLit(100), 200) << "the text";
}
} // namespace
