/*
 * Plays the camera tool through a simulated headset: a trigger press aims, its release asks the
 * capture manager for a picture, and the shot then stays offered until it is saved or discarded.
 * The tests begin with Start, which puts the camera in both hands and so makes its logic
 * reachable. Stepping moves the application on, while RunUntil also draws frames, and a capture is
 * answered as a frame is drawn; tests that answer the capture themselves therefore wait with
 * StepUntil. Files appear some time after a save, so they are waited for before they are read.
 */
#include "aws/s3handler.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "projects/raycaster/raycaster.h"
#include "projects/voxelproject/voxelproject.h"
#include "support/application/sessiontest.h"
#include "support/application/signedinuser.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/pythonpeer.h"
#include "toolchain/tool.h"
#include "toolchain/tools/camera/cameratoollogic.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/displayviews.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <fstream>
#include <iterator>

namespace
{
class CameraTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    // Opens the volume before the headset is entered, then selects the camera for both hands,
    // since some tests let the left hand compete with the right. The assertion at the end guards
    // Logic, which dereferences the component without a check.
    void Start(VRSelector::State device = VRSelector::OpenVR, bool withVolume = true)
    {
        m_headset.eyeSize = glm::ivec2(300);
        if (withVolume)
            Open();
        EnterVR(device);
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, "CameraTool");
        Step();
        ASSERT_TRUE(Camera(true).GetComponent<CameraToolLogic>());
    }

    Tool& Camera(bool right) { return *Tools().GetHeldTool(right); }
    CaptureManager& Captures() { return *GetCore().GetCaptureManager(); }
    CameraToolLogic& Logic(bool right = true) { return *Camera(right).GetComponent<CameraToolLogic>(); }
    ConfirmationPrompt& Prompt() { return *GetCore().GetConfirmationPrompt(); }

    /// Shoots with the right hand and waits for the picture to be offered.
    void Shoot()
    {
        Press(Right, Button::Trigger);
        ASSERT_TRUE(Logic().IsAiming());
        Release(Right, Button::Trigger);
        // The picture is taken as a frame is drawn.
        ASSERT_TRUE(RunUntil([&] { return Logic().IsOffering(); }));
    }

    /// The picture as it was written, once it has been.
    Raster ReadSaved(const std::string& path)
    {
        // A timeout gives an empty Raster, so callers test Valid or the size. One test drops the
        // result and uses the call just to wait for the file.
        if (!StepUntil([&] { return ZR::FileSystem::IsNonEmptyFile(path, ZR::Location::UserPictures); }))
            return {};
        std::ifstream file(ZR::FileSystem::GetAbsolutePath(path, ZR::Location::UserPictures).string(),
                           std::ios::binary);
        const std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), {}};
        return DecodePNG(png);
    }
};
} // namespace

// Applies to the TEST_P test. The TEST_F tests have no parameter, so they must not call GetParam
// and take Start's default device or name one.
INSTANTIATE_TEST_SUITE_P(Runtimes, CameraTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(CameraTest, TheFrustumShowsWhileAimingThenTheFlashThenThePicture)
{
    Start(GetParam());
    LookAt({0, 0, 1.2f});
    const Picture before = SeeWith(Left);
    // Clears earlier pulses, so that those found after the shot were given from the press on.
    m_headset.hands[Right].pulses.clear();
    Press(Right, Button::Trigger);
    const Picture aiming = SeeWith(Left);
    aiming.Save("camera_aiming");
    // A low count is enough, because thin lines cover few pixels.
    EXPECT_GT(aiming.CountDifferent(before, 30), 50) << "the frustum's lines";

    Release(Right, Button::Trigger);
    ASSERT_TRUE(RunUntil([&] { return Logic().IsOffering(); }));
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());
    // Looked at before any further step, because the flash has to be compared with the view six
    // steps later, when the prompt is up.
    const Picture flash = SeeWith(Left);
    flash.Save("camera_flash");
    Step(6);
    const Picture offered = SeeWith(Left);
    offered.Save("camera_offered");
    EXPECT_TRUE(Prompt().GetIsShown());
    const auto isWhite = [](glm::ivec4 p) { return p.r > 240 && p.g > 240 && p.b > 240; };
    // Compared with the offered view rather than with a fixed count, since the scene and the
    // picture may hold white pixels of their own.
    EXPECT_GT(flash.Count(isWhite), offered.Count(isWhite) + 100) << "the flash is a white burst over the picture";
    EXPECT_GT(offered.CountDifferent(aiming, 30), 1000) << "the picture before the head";
}

TEST_F(CameraTest, SaveWritesThePictureAndTwoShotsInOneSecondGiveTwoFiles)
{
    Start();
    // Rendered before the shot at the size the tool saves, so that the file can be compared with
    // it byte by byte.
    const Raster view = App().OffScreenRender({2560, 1440});
    Shoot();
    Logic().SavePicture();
    // Copied before the second shot, because GetSavedPath then gives the newer path.
    const std::string first = Logic().GetSavedPath();
    // The offer ends as soon as the save is asked for, though the file may not be written yet.
    EXPECT_FALSE(Logic().IsOffering());
    Shoot();
    Logic().SavePicture();
    const std::string second = Logic().GetSavedPath();
    EXPECT_NE(first, second);

    for (const std::string& path : {first, second})
    {
        const Raster saved = ReadSaved(path);
        ASSERT_TRUE(saved.Valid()) << path;
        EXPECT_EQ(saved.GetSize(), glm::ivec3(2560, 1440, 1));
        // And as another program reads it.
        const std::string file = ZR::FileSystem::GetAbsolutePath(path, ZR::Location::UserPictures).string();
        // Image.open reads just the header, so load is called to make Pillow decode the pixels.
        // sys.exit turns a true value into status 1 and a false one into 0, so the command returns
        // 0 when the file decodes and both its size and mode match. The quotes around the path
        // keep one with spaces a single argument.
        const std::string check =
            "/usr/bin/python3 -c \"import sys; from PIL import Image; picture = Image.open(sys.argv[1]); "
            "picture.load(); sys.exit(picture.size != (2560, 1440) or picture.mode != 'RGB')\" ";
        EXPECT_EQ(std::system((check + "'" + file + "'").c_str()), 0) << file;
    }
    // The picture is what the view shows, upright in the file: its top row first, where the view's comes last.
    const Raster saved = ReadSaved(first).MirrorY();
    // Equal size and type make both buffers equally long, which the loop below relies on when it
    // indexes them together.
    ASSERT_EQ(saved.GetSize(), view.GetSize());
    ASSERT_EQ(saved.GetDataType(), view.GetDataType());
    double difference = 0;
    for (size_t i = 0; i < view.GetDataSize(); ++i)
        difference += std::abs(int(saved.GetData()[i]) - int(view.GetData()[i]));
    // The mean difference of a byte, so slight rendering differences pass. With three bytes a
    // pixel there are 11,059,200 bytes, and the summed difference may reach 22,118,400.
    EXPECT_LE(difference / double(view.GetDataSize()), 2.0);
}

TEST_F(CameraTest, ASavedCardIsUploadedToTheLoggedInUsersStorageUnderTheAdminAndAccount)
{
    SignedInUser user;
    Start();
    user.SignIn(GetCore());

    Shoot();
    Logic().SavePicture();
    // Called for its wait: the file must be written, and a few steps passed, before the absence of
    // an upload means anything.
    ReadSaved(Logic().GetSavedPath());
    Step(5);
    EXPECT_TRUE(user.GetUploadedTargets().empty()) << "nothing goes up unless the headset binds itself";

    GetCore().GetVRSelector()->SetAutoBindSteamVR(true);
    Shoot();
    Logic().SavePicture();
    const std::string path = Logic().GetSavedPath();
    // Both conditions are needed: the handler is also idle before the upload has begun.
    ASSERT_TRUE(
        StepUntil([&] { return !GetCore().GetS3Handler()->GetIsInProgress() && !user.GetUploadedTargets().empty(); }));
    std::string name = path;
    // The upload is named after the saved path with its first slash replaced, so a path such as
    // "a/b.png" is expected as "a_b.png". The path must hold a slash.
    name[name.find('/')] = '_';
    // One target is expected, the second shot's: turning the setting on does not send up the
    // picture saved earlier.
    EXPECT_EQ(user.GetUploadedTargets(), std::vector<std::string>{SignedInUser::k_storageFolder + name});
}

TEST_F(CameraTest, WithoutAVolumeThePictureIsSavedAsAFileAlone)
{
    Start(VRSelector::OpenVR, false);
    Shoot();
    Logic().SavePicture();
    EXPECT_TRUE(ReadSaved(Logic().GetSavedPath()).Valid());
}

TEST_F(CameraTest, TheOtherHandsCameraWaitsUntilTheShotIsAnswered)
{
    Start();
    // Until the picture is taken, the other camera says why it does not aim.
    Press(Right, Button::Trigger);
    // Shoot is not used here, because it waits for the offer and would skip the time between the
    // release and the picture.
    Release(Right, Button::Trigger);
    Press(Left, Button::Trigger);
    EXPECT_FALSE(Logic(false).IsAiming());
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Picture already taken with other camera hand");
    Release(Left, Button::Trigger);
    ASSERT_TRUE(RunUntil([&] { return Logic().IsOffering(); }));
    // While the prompt is shown its pointer takes the trigger; with the prompt put away by the grip, the other
    // camera refuses.
    Press(Left, Button::Trigger);
    EXPECT_FALSE(Logic(false).IsAiming());
    Release(Left, Button::Trigger);
    // Hiding the prompt does not answer the shot: the right hand's picture is still offered below,
    // and that alone keeps the left camera from aiming.
    Prompt().SetIsShown(false);
    Press(Left, Button::Trigger);
    EXPECT_FALSE(Logic(false).IsAiming());
    Release(Left, Button::Trigger);
    EXPECT_FALSE(Logic(false).IsOffering());
    EXPECT_TRUE(Logic().IsOffering());

    // This answers the shot. The prompt is hidden as well, so that its pointer does not take the
    // trigger from the left camera.
    Logic().DiscardPicture();
    Prompt().SetIsShown(false);
    Press(Left, Button::Trigger);
    EXPECT_TRUE(Logic(false).IsAiming());
}

TEST_F(CameraTest, AShotWaitsForACaptureUnderWayAndBothPicturesArrive)
{
    Start();
    // Declared before the receiver, whose callback writes to it by reference.
    Raster other;
    GetCore().GetCaptureManager()->SetReciever(
        std::make_shared<CaptureCallbackReceiver>(glm::ivec2(64, 48), false, [&](Raster picture) { other = picture; }));
    Shoot();
    // No wait is needed: the tool's capture comes after this one, so by the time Shoot has seen
    // the offer the smaller picture has arrived.
    EXPECT_EQ(other.GetSize(), glm::ivec3(64, 48, 1));
    Logic().SavePicture();
    EXPECT_EQ(ReadSaved(Logic().GetSavedPath()).GetSize(), glm::ivec3(2560, 1440, 1));
}

TEST_F(CameraTest, AShotWhileTheRayCastersExportPictureIsPendingWaitsAndBothPicturesAreWritten)
{
    Start();
    RayCaster& rays = *Volume().GetRayCaster();
    // The step after the request writes the table and asks for the picture but draws no frame, so
    // the export is still pending when the shot is taken. The frames drawn in Shoot complete both.
    rays.RequestExport();
    Step();
    ASSERT_TRUE(rays.IsExportPending()) << "the table is written and its picture asked for";
    Shoot();
    EXPECT_FALSE(rays.IsExportPending());
    Logic().SavePicture();
    EXPECT_EQ(ReadSaved(Logic().GetSavedPath()).GetSize(), glm::ivec3(2560, 1440, 1));

    // The picture files are written by tasks, so counting before these are done could miss one.
    TaskManager::GetInstance().WaitUntilIdle();
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("RayCaster", ZR::Location::Documents);
    size_t pictures = 0;
    // Adds 1 for each PNG with content. The camera's picture goes to the user's pictures instead,
    // so the export's single file is expected here.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        pictures += entry.path().extension() == ".png" && fs::file_size(entry.path()) > 0;
    EXPECT_EQ(pictures, 1u);
}

TEST_F(CameraTest, WithoutConfirmationThePictureIsSavedAfterTheFlash)
{
    ConfigManager::SetBoolVariable("cameraToolSkipConfirmation", true);
    Start();
    Shoot();
    // The shot counts as offered during the flash even without confirmation, which is why Shoot's
    // wait succeeds. The offer then ends by itself, with no call to SavePicture.
    ASSERT_TRUE(RunUntil([&] { return !Logic().IsOffering(); }));
    EXPECT_FALSE(Prompt().GetIsShown());
    EXPECT_TRUE(ReadSaved(Logic().GetSavedPath()).Valid());
}

TEST_F(CameraTest, AFailedCaptureEndsTheShotWithAMessageAndWritesNoFile)
{
    // Were there a picture, it would be saved at once.
    ConfigManager::SetBoolVariable("cameraToolSkipConfirmation", true);
    Start();
    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    CaptureManager& captures = *GetCore().GetCaptureManager();
    // Steps without drawing, so that the receiver is still waiting when the test answers it with
    // an empty picture.
    ASSERT_TRUE(StepUntil([&] { return captures.GetCaptureReceiver() != nullptr; }));
    // As the capture manager answers a capture that could not be made.
    captures.GetCaptureReceiver()->PushFrame(Raster());
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "The picture could not be taken.");
    // Gives a late prompt or save the time to show up before the checks that there is none.
    RunFrames(10);

    EXPECT_FALSE(Logic().IsOffering());
    EXPECT_FALSE(Prompt().GetIsShown());
    EXPECT_TRUE(Logic().GetSavedPath().empty());
    const fs::path pictures = ZR::FileSystem::GetAbsolutePath("", ZR::Location::UserPictures);
    size_t written = 0;
    // The folder may not exist if nothing was saved, and iterating over a missing one throws. The
    // search is recursive because saved paths contain a folder.
    if (fs::exists(pictures))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(pictures))
            written += entry.path().extension() == ".png";
    EXPECT_EQ(written, 0u);

    // The shot is over: either hand can take the next.
    Press(Left, Button::Trigger);
    EXPECT_TRUE(Logic(false).IsAiming());
}

TEST_F(CameraTest, TheMenuFitsItsTexts)
{
    Start();
    // Set after Start, which would put it back to 300; the texts need the larger view to be
    // measured.
    m_headset.eyeSize = glm::ivec2(900);
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "camera-menu");
}

namespace
{
/// Every pixel differs from every other, so that a picture turned, shifted or with its channels swapped shows.
Raster Pattern(glm::ivec2 size)
{
    Raster pattern = Raster::ConstructEmpty(Raster::RGB8, {size, 1});
    // Taken from the data size rather than as three times the width, so any padding at the row
    // ends is included.
    const size_t stride = pattern.GetDataSize() / size_t(size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            uint8_t* pixel = pattern.GetData() + size_t(y) * stride + 3 * size_t(x);
            pixel[0] = uint8_t(x);
            pixel[1] = uint8_t(y);
            // The first two bytes repeat every 256 pixels; this one holds the higher bits of both
            // coordinates. Pixel (700, 300) gives 188, 44 and 2 * 16 + 1 = 33. The values stay
            // unique for sides up to 4096, beyond which the bits would overlap or be cut off.
            pixel[2] = uint8_t((x >> 8) * 16 + (y >> 8));
        }
    return pattern;
}

// Replaces the captured view with a known picture and picks an option of the prompt by pointing at
// it. ShootAs comes first, as it leaves the shot offered and the prompt up, which ChooseShowOnTV
// asserts.
class CameraInSession : public WithPeer<CameraTest>
{
protected:
    /// Shoots with the right hand, and has the capture give `picture`.
    void ShootAs(const Raster& picture)
    {
        Press(Right, Button::Trigger);
        Release(Right, Button::Trigger);
        // Waits by stepping, not drawing, so that the real view does not answer the capture first.
        ASSERT_TRUE(StepUntil([&] { return Captures().GetCaptureReceiver() != nullptr; }));
        Captures().GetCaptureReceiver()->PushFrame(picture);
        ASSERT_TRUE(Logic().IsOffering());
        Step();
    }

    /// The prompt's middle option, 40 cm before the eyes and 12.5 cm below them.
    void ChooseShowOnTV()
    {
        ASSERT_TRUE(Prompt().GetIsShown());
        // With y forward and z up this puts the eyes at (0, -1.5, 1.5): -1.5 + 0.4 = -1.1 and 1.5
        // - 0.125 = 1.375.
        MoveProbe(Right, {0, -1.1f, 1.375f});
        Tap(Right, Button::Trigger);
        Step();
    }
};
} // namespace

TEST_F(CameraInSession, ShowOnTVGivesAnotherImplementationThePictureAsTVImagePng)
{
    Start(VRSelector::OpenVR, false);
    const Raster picture = Pattern({2560, 1440});
    // Started before the shot and given the current folder, where the check at the end looks for
    // TVImage.png.
    PythonPeer python(ConfigManager::GetIntVariable("serverUDP"), {}, fs::current_path().string());
    ShootAs(picture);
    ChooseShowOnTV();
    EXPECT_TRUE(Logic().IsOffering()) << "the shot stays offered";
    // Both this application and the test's peer have to be kept running while the Python process
    // works, or the exchange would stall.
    ASSERT_TRUE(python.Finish([&] {
        Step();
        m_peer.Update(k_frameSeconds);
    })) << python.GetOutput();

    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the check reads them. Raw data has no header, hence the size in the command.
    std::ofstream("shown.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.GetData()), std::streamsize(picture.GetDataSize()));
    EXPECT_EQ(std::system(PIXEL_CHECK " TVImage.png shown.raw 2560 1440"), 0);
}
