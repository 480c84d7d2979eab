// A new user's first visit, with the window system's own mouse and keys and the frame loop of `tevoran view`.

#include "configsettings/configmanager.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "foundation/voxels/renderschemes/transferfunction.h"
#include "menustates/menustatemachine.h"
#include "support/application/volumetest.h"
#include "virtualdisplay/virtualdisplay.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace
{
// All input goes through Input, and all judgement of the volume's look through HasChanged, which
// keeps the last two pictures in m_picture and m_previous. The steps of a test therefore depend on
// each other: each one is compared with the picture left by the step before.
class FirstWalk : public VolumeTest
{
protected:
    // A pointer that is already in place would send the next test no move.
    void TearDown() override { Input("mousemove 0 0"); }

    // Runs one xdotool command line, which may chain several actions, and then the frames in which
    // the application takes them in. If xdotool fails, the assertion leaves this method only, so
    // the caller goes on without those frames.
    void Input(const std::string& command)
    {
        ASSERT_EQ(std::system(("xdotool " + command).c_str()), 0);
        m_driver->Update();
        Step(2);
    }

    std::string Window() { return std::to_string(reinterpret_cast<uintptr_t>(m_driver->GetHWND())); }

    std::string MoveTo(const GUIActor& widget, glm::vec2 place)
    {
        // `place` is a fraction of the widget's size, so {0.5, 0.5} is its middle and {0.99, 0.5}
        // lies close to its right end.
        const glm::ivec2 pixel = WidgetPixel(widget, place);
        // With --window, xdotool counts the pixels from the window's own corner, so the result
        // does not depend on where the window stands on the desktop.
        return "mousemove --window " + Window() + " " + std::to_string(pixel.x) + " " + std::to_string(pixel.y);
    }

    void Press(const GUIActor& widget, glm::vec2 place = glm::vec2(0.5f)) { Input(MoveTo(widget, place) + " click 1"); }
    void Press(const std::string& name, glm::vec2 place = glm::vec2(0.5f)) { Press(Widget(name), place); }

    void Drag(const std::string& name, glm::vec2 from, glm::vec2 to)
    {
        // The button goes down and up in two separate commands, so that frames pass while it is
        // held. In a single command, the application might see the press and the release at once
        // and no drag between them.
        Input(MoveTo(Widget(name), from) + " mousedown 1");
        Input(MoveTo(Widget(name), to) + " mouseup 1");
    }

    /// As `tevoran view` starts without a project: on the list of projects.
    void OpenFromMainMenu(const std::string& project)
    {
        // The keyboard focus has to be on the window before any key is sent, and --sync waits
        // until it is. The assertions here leave only this method, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        m_driver->BringForeground();
        m_driver->Update();
        App().OpenProjectList();
        Input("windowfocus --sync " + Window());
        // Set before the first press, whose pixel is worked out from the window's size.
        m_windowSize = GetCore().GetVirtualDisplay()->GetFrameBuffer(DisplayView::Main)->GetSize();
        Press(project);
        ASSERT_TRUE(GetCore().GetMenuStateMachine()->IsAtProjectRoot());
        HideSurroundings();
        ConfigManager::SetBoolVariable("RenderToolsForScreenshot", false);
    }

    /// One that the list shows, but not the one in use.
    const GUIActor& AnotherPaletteInView()
    {
        GUIActor& list = Widget("LUTList");
        for (int index = 0; index < list.GetChildCount(); ++index)
        {
            const GUIActor& palette = *list.GetChild(index);
            // A palette scrolled out of the list still has a rectangle, but a click there would
            // land on something else. Its centre must therefore lie within the list.
            if (!palette.GetChecked() && list.GetRect().Contains(palette.GetCentre()))
                return palette;
        }
        // A reference has to be returned, so a fatal assertion cannot be used here. GoogleTest
        // reports the exception as a failure of the test.
        throw std::logic_error("The list of colour maps shows no other");
    }

    /// Whether the volume looks different from when this was last asked.
    bool HasChanged()
    {
        // The new picture is rendered first, then the old one moves to m_previous. A call whose
        // result is ignored thus sets a new starting point for the next comparison.
        m_previous = std::exchange(m_picture, RenderComplete());
        // The first call has nothing to compare with and answers true. Later, up to 100 differing
        // pixels still count as the same look.
        return m_previous.pixels.empty() || m_picture.CountDifferent(m_previous, 6) > 100;
    }

    /// What the project keeps of its look.
    struct Look
    {
        int render = 0;
        std::map<std::string, std::vector<float>> settings; ///< Stored to five decimals.
        std::string palette;
        TransferFunction::ColorAnchors colors;
        TransferFunction::OpacityAnchors opacities;

        // Compares every member exactly, floats included, so GetLook has to round them first.
        bool operator==(const Look&) const = default;
    };

    // The settings arrive as text and are read as numbers up to the first word that is none. A
    // setting without a leading number gets no entry in the map.
    Look GetLook()
    {
        RenderSchemes& schemes = *Volume().GetRenderSchemes();
        const TransferFunction& function = *schemes.GetTransferFunction();
        std::map<std::string, std::vector<float>> settings;
        for (const auto& [name, text] : schemes.GetCurrentRender()->ToMap())
        {
            std::istringstream numbers(text);
            // One decimal fewer than is stored, so that a value in memory and the same value read
            // back agree: 0.123456 and its stored form 0.12346 both become 0.1235.
            for (float number; numbers >> number;)
                settings[name].push_back(std::round(number * 1e4f) / 1e4f);
        }
        return {schemes.GetCurrentRenderID(), settings, schemes.GetCurrentPaletteID(), function.GetColors(),
                function.GetOpacities()};
    }

    Picture m_picture, m_previous;
};

/// Of one colour component over the whole picture.
int64_t Total(const Picture& picture, int component)
{
    int64_t total = 0;
    for (const glm::u8vec4 pixel : picture.pixels)
        total += pixel[component];
    return total;
}

int64_t Brightness(const Picture& picture) { return Total(picture, 0) + Total(picture, 1) + Total(picture, 2); }

// One cloud for each colour channel, 1 at its centre and fading to 0 at a distance of 10 voxels; 5
// voxels away it is 0.5. The red one moves two voxels along z with each frame, from 8 in frame 0
// to 22 in frame 7, so the first and last frames look different.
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
    // Opening the menu leaves the volume's picture alone, so the changes found from here on come
    // from the controls.
    EXPECT_FALSE(HasChanged());

    Drag("Brightness", {0.82f, 0.5f}, {0.87f, 0.5f});
    EXPECT_TRUE(HasChanged()) << "brightness";
    EXPECT_GT(Brightness(m_picture), Brightness(m_previous) * 11 / 10);
    Drag("Threshold", {0.01f, 0.5f}, {0.72f, 0.5f});
    EXPECT_TRUE(HasChanged()) << "threshold";
    EXPECT_LT(m_picture.CountLit(), m_previous.CountLit() * 9 / 10) << "the faint edges go";
    Press("MAXPROJECTION");
    EXPECT_TRUE(HasChanged()) << "render";
    Press("Channel2CheckBox");
    EXPECT_TRUE(HasChanged()) << "channel";
    // Component 1 is green, the channel of the second cloud. Switching it off has to take away
    // more than half of the picture's green.
    EXPECT_LT(Total(m_picture, 1), Total(m_previous, 1) / 2) << "the second cloud is green";
    Press("COLORMAP");
    EXPECT_TRUE(HasChanged()) << "colour map";
    Press(AnotherPaletteInView());
    EXPECT_TRUE(HasChanged()) << "palette";

    Press("TFCheckBox");
    // Takes a new starting point, so that whatever the checkbox itself alters is not taken for the
    // effect of the colour anchor.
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
    // Back to the first frame, where a project starts when it is opened; the picture after the
    // restart could not match otherwise.
    Press("FrameSlider", {0.01f, 0.5f});
    HasChanged();

    Press("SettingsButton");
    Press("check_interpolateVoxels");
    EXPECT_TRUE(HasChanged()) << "setting";
    Input("key Control_L");

    Press("Save icon");
    // Taken before the project is closed, since GetLook reads from the open volume.
    const Look saved = GetLook();
    Press("CloseButton");
    EXPECT_FALSE(GetCore().GetProject());

    Restart();
    ASSERT_NO_FATAL_FAILURE(OpenFromMainMenu("clouds"));
    // This setting belongs to the application and not to the project's look, so it is checked
    // apart from GetLook.
    EXPECT_FALSE(ConfigManager::GetBoolVariable("interpolateVoxels"));
    EXPECT_TRUE(GetLook() == saved) << "render, brightness, threshold, channels, palette and transfer function";
    // m_picture outlives the restart, so this compares with the last picture from before it, taken
    // after the interpolation was switched.
    EXPECT_FALSE(HasChanged());
    EXPECT_GT(m_picture.CountLit(), 500);
}
