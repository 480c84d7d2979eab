// A new user's first visit, with the window system's own mouse and keys and the frame loop of `tevoran view`.

#include "configsettings/configmanager.h"
#include "datalibraries/volumelibrary.h"
#include "menustates/menustatemachine.h"
#include "support/application/volumetest.h"
#include "virtualdisplay/virtualdisplay.h"

#include <cstdlib>

namespace
{
class FirstWalk : public VolumeTest
{
protected:
    // A pointer that is already in place would send the next test no move.
    void TearDown() override { Input("mousemove 0 0"); }

    void Input(const std::string& command)
    {
        ASSERT_EQ(std::system(("xdotool " + command).c_str()), 0);
        m_driver->Update();
        Step(2);
    }

    std::string Window() { return std::to_string(reinterpret_cast<uintptr_t>(m_driver->GetHWND())); }

    std::string MoveTo(const GUIActor& widget, glm::vec2 place)
    {
        const glm::ivec2 pixel = WidgetPixel(widget, place);
        return "mousemove --window " + Window() + " " + std::to_string(pixel.x) + " " + std::to_string(pixel.y);
    }

    void Press(const GUIActor& widget, glm::vec2 place = glm::vec2(0.5f)) { Input(MoveTo(widget, place) + " click 1"); }
    void Press(const std::string& name, glm::vec2 place = glm::vec2(0.5f)) { Press(Widget(name), place); }

    void Drag(const std::string& name, glm::vec2 from, glm::vec2 to)
    {
        Input(MoveTo(Widget(name), from) + " mousedown 1");
        Input(MoveTo(Widget(name), to) + " mouseup 1");
    }

    void OpenFromMainMenu(const std::string& project)
    {
        m_driver->BringForeground();
        m_driver->Update();
        Input("windowfocus --sync " + Window());
        Input("key Control_L");
        m_windowSize = GetCore().GetVirtualDisplay()->GetFrameBuffer(DisplayView::Main)->GetSize();
        Press(project);
        ASSERT_TRUE(GetCore().GetMenuStateMachine()->IsAtProjectRoot());
        HideSurroundings();
        ConfigManager::SetBoolVariable("RenderToolsForScreenshot", false);
    }

    /// Whether the volume looks different from when this was last asked.
    bool HasChanged()
    {
        const Picture before = std::exchange(m_picture, RenderComplete());
        return before.pixels.empty() || m_picture.CountDifferent(before, 6) > 100;
    }

    Picture m_picture;
};

glm::vec4 DriftingClouds(glm::ivec3 voxel, int frame)
{
    const auto cloud = [&](glm::vec3 centre) { return 1 - glm::distance(glm::vec3(voxel), centre) / 10; };
    return glm::max(glm::vec4(cloud({9, 16, 8 + 2 * frame}), cloud({23, 16, 10}), cloud({20, 16, 23}), 0), 0.0f);
}
} // namespace

TEST_F(FirstWalk, EveryStepShowsAndOutlastsARestart)
{
    VolumeLibrary::LibraryEntry entry;
    entry.name = "clouds";
    entry.path = TestVolume{.voxels = DriftingClouds, .type = Raster::RGB8, .frameCount = 8}.Write().string();
    GetCore().GetVolumeLibrary()->PutEntry(entry);

    ASSERT_NO_FATAL_FAILURE(OpenFromMainMenu("clouds"));
    HasChanged();
    ASSERT_GT(m_picture.CountLit(), 500);
    Input("key Control_L");
    ASSERT_TRUE(GetCore().GetMenuStateMachine()->IsAtVolumeMenu());
    EXPECT_FALSE(HasChanged());

    Drag("Brightness", {0.82f, 0.5f}, {0.87f, 0.5f});
    EXPECT_TRUE(HasChanged()) << "brightness";
    Drag("Threshold", {0.01f, 0.5f}, {0.72f, 0.5f});
    EXPECT_TRUE(HasChanged()) << "threshold";
    Press("MAXPROJECTION");
    EXPECT_TRUE(HasChanged()) << "render";
    Press("Channel2CheckBox");
    EXPECT_TRUE(HasChanged()) << "channel";
    Press("COLORMAP");
    EXPECT_TRUE(HasChanged()) << "colour map";
    Press(*Widget("LUTList").GetChild(Widget("LUTList").GetChild(0)->GetChecked() ? 1 : 0));
    EXPECT_TRUE(HasChanged()) << "palette";

    Press("TFCheckBox");
    HasChanged();
    Press("AddColorButton");
    Press("AddButton");
    EXPECT_TRUE(HasChanged()) << "colour anchor";
    Drag("TransferFunctionHistogram", {0.5f, 0.5f}, {0.5f, 0.7f});
    EXPECT_TRUE(HasChanged()) << "opacity anchor";
    Press("ExitButton");

    Press("PlayPauseCheckBox");
    EXPECT_TRUE(RunUntil([&] { return Volume().GetCurrentFrameId() > 0; }));
    Press("PlayPauseCheckBox");
    EXPECT_FALSE(Volume().IsPlaying());
    Press("FrameSlider", {0.99f, 0.5f});
    EXPECT_TRUE(HasChanged()) << "frame";
    Press("FrameSlider", {0.01f, 0.5f});
    HasChanged();

    Press("SettingsButton");
    Press("check_interpolateVoxels");
    EXPECT_TRUE(HasChanged()) << "setting";
    Input("key Control_L");

    Press("Save icon");
    Press("CloseButton");
    EXPECT_FALSE(GetCore().GetProject());

    Restart();
    ASSERT_NO_FATAL_FAILURE(OpenFromMainMenu("clouds"));
    EXPECT_FALSE(ConfigManager::GetBoolVariable("interpolateVoxels"));
    EXPECT_FALSE(HasChanged());
    EXPECT_GT(m_picture.CountLit(), 500);
}
