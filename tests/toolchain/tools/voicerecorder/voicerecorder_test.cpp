/*
 * Drives the voice recorder tool through its menu and through its radial menu, and checks both
 * against the state of the one recorder the core owns. Each test enters the headset and puts the
 * tool in the right hand before any input. The recorder's file list tells how many memos were
 * kept, and its pair of dirty flags tells which hand's list has yet to refresh.
 */
#include "audio/audiorecorder.h"
#include "core.h"
#include "menustates/menustatemachine.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <gmock/gmock.h>

#include <thread>

namespace
{
class VoiceRecorderTest : public ToolTest
{
protected:
    void Start()
    {
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "VoiceRecorderTool");
        Step();
    }

    AudioRecorder& Recorder() { return *GetCore().GetAudioRecorder(); }

    void OpenMenu() { OpenToolMenu(); }

    void Click(const std::string& name) { ClickToolMenu(name); }
};

TEST_F(VoiceRecorderTest, TheMenuRecordsAndStopsAndListsEachMemo)
{
    Start();
    OpenMenu();
    for (int memo = 0; memo < 3; ++memo)
    {
        Click("recording_capture_button");
        ASSERT_TRUE(Recorder().GetIsRecording()) << memo;
        Step(5);
        Click("recording_stop_button");
        ASSERT_FALSE(Recorder().GetIsRecording()) << memo;
    }
    // Five steps lie between start and stop, so several memos can fall within one second and must
    // still become separate files.
    ASSERT_EQ(Recorder().GetRecordingFileNames().size(), 3u) << "memos of one second are not one";
    for (int row = 0; row < 3; ++row)
    {
        const GUIActor* item = FindWidget(DisplayView::ToolMenu, "Button_" + std::to_string(row));
        ASSERT_TRUE(item) << row;
        // The rows stand 85 apart, so their tops lie at 0, 85 and 170.
        EXPECT_EQ(item->FindParameter(GUIAnchorKind::Top)->value, 85.0f * float(row));
    }
    const auto* list = dynamic_cast<const ScrollWindow*>(FindWidget(DisplayView::ToolMenu, "recordings_scrollwindow"));
    ASSERT_TRUE(list);
    // The content ends 55 past the top of the third row: 170 + 55 = 225.
    EXPECT_EQ(list->GetInternalLength(), 225.0f);
    EXPECT_EQ(Recorder().GetAreMenusDirty(), std::pair(false, true)) << "the right hand's list took its flag";
    ExpectViewFits(DisplayView::ToolMenu, "voicerecorder-menu");
}

TEST_F(VoiceRecorderTest, TheRadialMenuRecordsAndStops)
{
    Start();
    ChooseRadial({0, 0, 1});
    EXPECT_TRUE(Recorder().GetIsRecording());
    Step(5);
    // The same item starts and stops a recording, so the same direction is chosen twice.
    ChooseRadial({0, 0, 1});
    EXPECT_FALSE(Recorder().GetIsRecording());
    EXPECT_EQ(Recorder().GetRecordingFileNames().size(), 1u);
    EXPECT_TRUE(Recorder().GetAreMenusDirty().second) << "the left hand's list is still to refresh";
}
} // namespace
