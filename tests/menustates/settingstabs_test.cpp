/*
 * Tests the settings menu in two parts: the plain functions that step through capture choices, and
 * the tabs as a user works them. The tab tests open the settings, press widgets by name and then
 * compare label texts with the stored configuration variables. Later checks build on the values
 * that earlier presses left behind, so the order of presses within a test matters.
 */
#include "audio/audiodeviceselector.h"
#include "audio/scene/audioscene.h"
#include "audio/soundsystem.h"
#include "configsettings/configmanager.h"
#include "keyframes/keyframemanager.h"
#include "menustates/config/capturesettings.h"
#include "menustates/menustatemachine.h"
#include "support/application/apptest.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <gmock/gmock.h>

namespace
{
TEST(CaptureSettings, StepsGoRoundTheirChoicesAndStartFromTheEndWhenTheValueIsNoneOfThem)
{
    using namespace CaptureSettings;
    // The modes form a ring with "Normal" first and "Stereo for Phone" last.
    EXPECT_EQ(StepMode("Normal", 1), "Stereo for PC");
    EXPECT_EQ(StepMode("Normal", -1), "Stereo for Phone");
    EXPECT_EQ(StepMode("Stereo for Phone", 1), "Normal");
    // An unknown mode counts as the first one: a step forward from "Normal" gives "Stereo for PC",
    // and a step back wraps to "Stereo for Phone".
    EXPECT_EQ(StepMode("Cinema", 1), "Stereo for PC");
    EXPECT_EQ(StepMode("Cinema", -1), "Stereo for Phone");
    EXPECT_EQ(GetResolutions("Stereo for PC").front().height, 4096);

    ASSERT_EQ(GetResolutions("Stereo for Phone").size(), 1u);
    // With a single choice, a step either way lands on the same value.
    for (const int step : {1, -1})
        EXPECT_EQ(StepResolution("Stereo for Phone", 2048, step), 2048);
    EXPECT_EQ(StepResolution("Normal", 2160, 1), 720);
    // 999 is not in the list, so it counts as the first entry, 720, and one step back wraps to
    // 2160.
    EXPECT_EQ(StepResolution("Normal", 999, -1), 2160) << "from the first";
    EXPECT_STREQ(GetResolutionLabel("Cinema", 1080), "1920 x 1080");
    // 1080 is not a PC resolution, so the label falls back to that mode's 4096.
    EXPECT_STREQ(GetResolutionLabel("Stereo for PC", 1080), "4096 x 4096");

    // 25 is treated as the first rate, 24, so the next is 30 and the one before wraps round to 60.
    EXPECT_EQ(StepFrameRate(25, 1), 30);
    EXPECT_EQ(StepFrameRate(25, -1), 60);
    EXPECT_EQ(StepFrameRate(60, 1), 24);
}

/// The speakers write "output.wav" and the microphone plays a tone; set up before the application starts.
struct Speakers
{
    SoundSystem sound{SoundSystem::Sine(440, 30)};
};

// Bases are constructed from left to right, so Speakers has to stay before AppTest for the sound
// system to exist when the application starts. It is also destroyed after it.
class SettingsTabs : public Speakers, public AppTest
{
protected:
    SettingsTabs() { SetWindowSize({1200, 800}); }

    void OpenSettings()
    {
        PressMenuKey();
        GetCore().GetMenuStateMachine()->OpenMenu(MenuId::Config);
        Step(2);
    }

    // Steps after the click so that the menu has handled it before the caller reads labels or
    // variables.
    void Press(const std::string& widget)
    {
        Click(WidgetPixel(Widget(widget)));
        Step(2);
    }

    std::string Text(const std::string& label) { return Widget<Label>(label).text; }
};

TEST_F(SettingsTabs, TheTabsComeInOrderAndOneIsActive)
{
    OpenSettings();
    EXPECT_EQ(Text("GeneralLabel"), "<b><c#e89c38ff>General</c></b>");
    // Goes to another tab and back, so the count below would also catch a tab that kept its bold
    // label after losing its place.
    Press("button_audioTab");
    Press("button_generalTab");
    int active = 0;
    // Each bold label adds one, so the sum is the number of tabs shown as active.
    for (const char* label : {"GeneralLabel", "OctreeLabel", "VideoLabel", "AudioLabel", "ControllerLabel"})
        active += Text(label).starts_with("<b>");
    EXPECT_EQ(active, 1);
    EXPECT_EQ(Text("VideoLabel"), "Video");
    EXPECT_EQ(Text("AudioLabel"), "Audio");
    EXPECT_LT(WidgetPixel(Widget("button_octreeTab")).x, WidgetPixel(Widget("button_captureTab")).x);
    EXPECT_LT(WidgetPixel(Widget("button_audioTab")).x, WidgetPixel(Widget("button_controllerTab")).x);
}

TEST_F(SettingsTabs, TheVideoTabStepsTheFormatAndLocksItWhileFilming)
{
    OpenSettings();
    Press("button_captureTab");
    EXPECT_EQ(Text("label_current_capture_mode"), "Normal");
    EXPECT_EQ(Text("label_current_resolution"), "1920 x 1080");
    EXPECT_EQ(Text("capture_bitRate_value"), "20.0 Mbps");
    Screenshot().Save("menu-settings-video");

    Press("vidcapture_increase_state");
    EXPECT_EQ(ConfigManager::GetStringVariable("videoCaptureMode"), "Stereo for PC");
    // 1080 does not exist in the new mode, so changing the mode moves the resolution as well.
    EXPECT_EQ(ConfigManager::GetIntVariable("videoCaptureResolution"), 4096);
    EXPECT_EQ(Text("label_current_resolution"), "4096 x 4096");
    Press("vidcapture_increase_state");
    Press("vidcapture_increase_resolution");
    EXPECT_EQ(Text("label_current_resolution"), "2048 x 2048") << "the phone's only one";

    // Set directly to a rate that is not among the choices; the press then steps from 24 to 30.
    ConfigManager::SetIntVariable("captureFrameRate", 25);
    Press("vidcapture_increase_framerate");
    EXPECT_EQ(Text("label_current_framerate"), "30");
    Press("captureResolution_2160");
    EXPECT_EQ(ConfigManager::GetIntVariable("captureResolution"), 2160);
    EXPECT_TRUE(Widget("captureResolution_2160").GetChecked());

    // From here until capturing is switched off, presses and drags must leave the settings alone.
    // The expected values are those set above: 30 and "Stereo for Phone".
    GetCore().GetKeyFrameManager()->SetIsCapturing(true);
    Press("vidcapture_decrease_framerate");
    Press("vidcapture_increase_state");
    Press("check_dataQuality");
    DragWidget("BitRateSlider", {0.1f, 0.5f}, {0.9f, 0.5f});
    Step(2);
    EXPECT_EQ(ConfigManager::GetIntVariable("captureFrameRate"), 30);
    EXPECT_EQ(ConfigManager::GetStringVariable("videoCaptureMode"), "Stereo for Phone");
    EXPECT_FALSE(ConfigManager::GetBoolVariable("useHighDataQuality"));
    EXPECT_FALSE(Widget("check_dataQuality").GetChecked());
    EXPECT_EQ(ConfigManager::GetFloatVariable("captureBitRateMbps"), 20.0f);
    // The slider itself has to return to the stored value, besides the variable staying unchanged.
    EXPECT_EQ(Widget<Slider>("BitRateSlider").GetValue(), 20.0f) << "snapped back";

    GetCore().GetKeyFrameManager()->SetIsCapturing(false);
    // Shows that the controls respond again once capturing has ended.
    Press("check_msaa");
    EXPECT_TRUE(ConfigManager::GetBoolVariable("useMSAA"));
}

TEST_F(SettingsTabs, TheAudioTabListsTheDevicesAndKeepsTheOldOneWhenANewOneFails)
{
    OpenSettings();
    Press("button_audioTab");
    Step(20);
    RunFrames();
    AudioDeviceSelector& selector = *GetCore().GetAudioScene()->GetDeviceSelector();
    const std::vector<std::string> outputs = selector.GetAvailableOutputDeviceNames();
    ASSERT_THAT(outputs, testing::Contains("Wave File Writer"));
    // Each device's row is named after the device, which is how the test finds and presses it.
    ASSERT_TRUE(HasWidget("item_root_Wave File Writer"));
    EXPECT_EQ(Widget("item_root_Wave File Writer").FindActor<Label>("item_name")->text, "Wave File Writer");
    ASSERT_TRUE(HasWidget("item_root_ALSA Default")) << "the microphone";
    Screenshot().Save("menu-settings-audio");

    Press("item_root_ALSA Default");
    EXPECT_EQ(ConfigManager::GetStringVariable("defaultAudioInput"), "ALSA Default");

    const std::string before = selector.GetCurrentOutputDeviceName();
    // No row exists for this device, so the action is posted directly instead of being clicked.
    GetCore().GetEventManager()->Post(
        MenuState::GUIAction{.action = "select_audio_output", .argument = "No Such Speakers"});
    Step(20);
    EXPECT_EQ(selector.GetCurrentOutputDeviceName(), before);
    // The name that failed must not be stored as the default either.
    EXPECT_EQ(ConfigManager::GetStringVariable("defaultAudioOutput"), "");

    // Read beforehand, so the check holds whichever way the setting starts.
    const bool spatial = ConfigManager::GetBoolVariable("useSpatialAudio");
    Press("check_useSpatialAudio");
    EXPECT_NE(ConfigManager::GetBoolVariable("useSpatialAudio"), spatial);
}
} // namespace
