/*
 * Tests the whole application through a driver that runs its frames, and the input manager on its
 * own. Keys arrive either as real X input from xdotool or through the fixture, and results are
 * read back as pixels, settings on disk or the output of command-line tools. Most picture tests
 * place red geometry relative to the camera, whose forward direction is +y and up is +z, and then
 * look for red at a computed pixel.
 */
#include "application/usergeometrysync.h"
#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "configsettings/configmanager.h"
#include "inputmanager/inputmanager.h"
#include "platform/fs.h"
#include "room/roommanager.h"
#include "support/application/apptest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace
{
std::string Execute(const std::string& command)
{
    // Each call overwrites output.txt in the working directory. A failing command fails the test
    // but does not stop it, and the caller still gets what was printed.
    EXPECT_EQ(std::system((command + " > output.txt").c_str()), 0) << command;
    return ZR::ReadWholeFile(fs::absolute("output.txt")).value_or("");
}

// The margins leave room for shading and video compression: 200, 90, 90 is red, while white and
// grey are not.
bool IsRed(glm::ivec4 pixel) { return pixel.r > 100 && pixel.r > 2 * pixel.g && pixel.r > 2 * pixel.b; }

class ApplicationTest : public AppTest
{
protected:
    void AddRedBall(glm::vec3 offsetFromViewer, float radius)
    {
        GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
        renderer.AddVertex(GetCore().GetCamera()->GetPosition() + offsetFromViewer, radius, {255, 0, 0, 255});
        renderer.CommitSpheres();
    }

    /// Real input, through the X server and the driver's own frames.
    void Xdotool(const std::string& arguments)
    {
        Execute("xdotool " + arguments);
        for (int frame = 0; frame < 3; ++frame)
            m_driver->Update();
    }

    void ShowWindow()
    {
        m_driver->BringForeground();
        m_driver->Update();
        // The keys that xdotool sends go to the focused window, so the call waits until the focus
        // has arrived.
        Xdotool("windowfocus --sync " + std::to_string(reinterpret_cast<uintptr_t>(m_driver->GetHWND())));
    }
};

TEST_F(ApplicationTest, RealKeysMoveTheViewerAndChangeSettingsOnDisk)
{
    ShowWindow();
    const glm::vec3 start = GetCore().GetCamera()->GetPosition();
    // Separate calls keep the key down for the three frames that Xdotool runs, so that the viewer
    // has time to move.
    Xdotool("keydown w");
    Xdotool("keyup w");
    EXPECT_GT(GetCore().GetCamera()->GetPosition().y, start.y);

    Xdotool("key n");
    EXPECT_EQ(GetCore().GetRoom()->GetNode(), nullptr);

    Xdotool("key o");
    // Reading the file rather than ConfigManager shows that the change has been written while the
    // application still runs.
    const fs::path settings = ZR::FileSystem::GetAbsolutePath("config.xml", ZR::Location::LocalAppData);
    EXPECT_THAT(*ZR::ReadWholeFile(settings), HasSubstr(R"("demoMode" value="True")"));
}

TEST_F(ApplicationTest, AltPOpensTheProfilerAndDrawingGoesOn)
{
    ShowWindow();
    Xdotool("key alt+p");
    EXPECT_NE(Execute("xdotool search --onlyvisible --name 'Tevoran profiler'"), "");
    EXPECT_GT(Render().CountLit(), 0);
}

TEST_F(ApplicationTest, OffScreenShowsWhatTheWindowShowsAtAnOddWidth)
{
    TapKey(ZR::KEY_V);
    SetWindowSize({641, 480});
    for (const bool multisampled : {false, true})
    {
        ConfigManager::SetBoolVariable("MSAA", multisampled);
        ConfigManager::SetBoolVariable("useMSAA", multisampled);
        RunFrames(2);
        const Picture window = Screenshot();
        window.Save("room");
        // At 641 by 480, at least 76921 pixels must be lit, so two black pictures cannot pass as
        // equal. Up to 3075 pixels may differ.
        EXPECT_GT(window.CountLit(), 641 * 480 / 4);
        EXPECT_LT(Render({641, 480}).CountDifferent(window), 641 * 480 / 100);
    }
    EXPECT_FALSE(App().GrabScreen({640, 480}).Valid());
    EXPECT_FALSE(App().OffScreenRender({0, 480}).Valid());
}

TEST_F(ApplicationTest, MultisamplingAndFxaaEachSoftenAnEdge)
{
    ConfigManager::SetIntVariable("skyboxID", -2);
    TapKey(ZR::KEY_V);
    const auto countBlendedPixels = [this] {
        Step();
        GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
        // The turn of 0.3 radians is about the viewing direction, so the edges run slantwise
        // across the pixel grid. Edges along the grid would have no steps to soften.
        renderer.AddBox(glm::translate(glm::mat4(1), GetCore().GetCamera()->GetPosition() + glm::vec3(0, 0.6f, 0)) *
                            glm::rotate(glm::mat4(1), 0.3f, {0, 1, 0}) * glm::scale(glm::mat4(1), glm::vec3(0.1f)),
                        glm::ivec3(255, 0, 0));
        renderer.CommitBoxes();
        App().DrawAll();
        return ToPicture(App().GrabWindow(m_windowSize, false)).Count([](glm::ivec4 p) {
            // The box is pure red, so a pixel with clear parts of both red and green is a mix of
            // its edge with the background.
            return p.r > 30 && p.g > 60;
        });
    };

    const int plain = countBlendedPixels();
    for (const char* setting : {"MSAA", "FXAA"})
    {
        ConfigManager::SetBoolVariable(setting, true);
        EXPECT_GT(countBlendedPixels(), plain + 100) << setting;
        // Each setting is switched off again so that the next one is measured alone.
        ConfigManager::SetBoolVariable(setting, false);
    }
}

TEST_F(ApplicationTest, APanoramaPutsEachDirectionAtItsLongitudeAndLatitude)
{
    ConfigManager::SetStringVariable("videoCaptureMode", "Stereo for PC");
    AddRedBall({0.5f, 0, 0}, 0.05f);
    // This ball is 0.5 away at a height of 60 degrees, since 0.433 / 0.25 is the tangent of 60.
    // With a radius of 0.05 it covers about 6 degrees to each side of its centre, which leaves
    // room for the offset between the eyes.
    AddRedBall({0, 0.25f, 0.433f}, 0.05f);
    const Picture panorama = ToPicture(App().OffScreenRenderStereoVR({360, 0}));
    panorama.Save("panorama");

    // Two views of 360 by 180 lie one above the other, at one pixel per degree. Column 180 is
    // straight ahead and row 90 of each view is the horizon, so the ball on the right is at column
    // 270 and the high one at row 30.
    ASSERT_EQ(panorama.size, glm::ivec2(360));
    for (const int top : {0, 180})
    {
        EXPECT_TRUE(IsRed(panorama.At(180 + 90, top + 90)));
        EXPECT_TRUE(IsRed(panorama.At(180, top + 90 - 60)));
        EXPECT_FALSE(IsRed(panorama.At(180 - 90, top + 90)));
    }
}

TEST_F(ApplicationTest, AVideoHoldsEveryFrameUprightWithItsSound)
{
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    CaptureManager& capture = *GetCore().GetCaptureManager();
    capture.SetReciever(std::make_shared<KeyframeCaptureReceiver>("film/take", glm::ivec2(64, 48), 1000, &GetCore()));
    std::vector<uint8_t> sound(2400, 40);
    // The loop ends when the capture manager has let go of its receiver. The ball is added again
    // for each frame.
    for (Step(); capture.GetCaptureReceiver(); Step())
    {
        AddRedBall({0, 0.5f, 0.2f}, 0.1f);
        capture.PushAudioBuffer(sound.data(), int(sound.size()));
        App().DrawAll();
    }

    // The pattern stops after "aac," because the number of sound frames is left open.
    EXPECT_THAT(Execute("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "
                        "film/take.mp4"),
                HasSubstr("h264,11\naac,"));
    const std::string frame = Execute("ffmpeg -v error -i film/take.mp4 -frames 1 -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(frame.size(), 64u * 48 * 4);
    // The ball is above the line of sight, so an upright picture has it in row 11 of 48, above the
    // middle, and in the centre column 32. In a picture upside down it would be near row 36.
    EXPECT_TRUE(IsRed(reinterpret_cast<const glm::u8vec4*>(frame.data())[11 * 64 + 32]));
}

TEST_F(ApplicationTest, APeersGeometryIsReplayedAndBadRecordsAreDropped)
{
    // Each string is paired with the number of points it should add. In the last one, nan is no
    // number and 1e99 is beyond the range of a float, so the record adds nothing.
    const std::pair<const char*, size_t> pointsAdded[] = {{"1,2,3,0.01,255,0,0,255;4,5,6,1,0,0,0,0;p:", 2},
                                                          {":::", 0},
                                                          {"1,2,3;p:", 0},
                                                          {"1,2,3,1,0,0,0,0;x,2,3,1,0,0,0,0;1,2,3,1,0,0,0,0;p:", 1},
                                                          {"nan,2,1e99,1,0,0,0,0;p:", 0}};
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    for (const auto& [geometry, count] : pointsAdded)
    {
        // The counts are totals, so the points of the previous string must go first.
        renderer.Reset(false);
        GetCore().GetUserGeometrySync()->Apply(geometry);
        EXPECT_EQ(renderer.GetLists().points.size(), count) << geometry;
    }
}

TEST(InputManager, BindingsFireOnTheirTriggersUntilTheirOwnerRemovesThem)
{
    InputManager input;
    std::string fired;
    const int owner = 0;
    // This binding is registered first and removes the other one during the same release, so the
    // release adds no second "w". Only the repeat does.
    input.RegisterKeyCallback(ZR::KEY_W, ZR::ACTION_RELEASED, [&] { input.RemoveKeyCallbacks(&owner); });
    input.RegisterKeyCallback(
        ZR::KEY_W, ZR::ACTION_REPEATED | ZR::ACTION_RELEASED, [&] { fired += 'w'; }, &owner);
    input.RegisterKeyCallback(ZR::MOUSE_WHEEL, InputManager::WheelUp, [&] { fired += '+'; });

    for (const int action : {ZR::ACTION_PRESSED, ZR::ACTION_REPEATED, ZR::ACTION_RELEASED})
        input.EventReceiver_OnEvent(ZR::BasicEvents::OnKeyEvent{ZR::KEY_W, 0, action});
    // Four turns of 0.4 add up to 1.6, which is one whole step up and gives a single "+". The turn
    // of -2.5 goes down and must not fire the binding.
    for (const float delta : {0.4f, 0.4f, 0.4f, 0.4f, -2.5f})
        input.EventReceiver_OnEvent(ZR::BasicEvents::OnScrollEvent{delta});
    EXPECT_EQ(fired, "w+");
}
} // namespace
