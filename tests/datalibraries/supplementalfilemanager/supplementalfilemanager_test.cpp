/*
 * Runs the supplemental file manager inside the application and checks which picture or card is on
 * display, by name and by the pixels of the rendered room. Solid colours tell the sources apart:
 * the library's files are red, while those embedded in a presentation are blue or green.
 * Narrations are recorded live, saved and played back frame by frame to see what they show.
 * Further tests cover the canvas a picture is centred on, a shared session with a second user, and
 * cards that reopen their project.
 */
#include "common/base64.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/raster.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "projects/transformation/itransformation.h"
#include "qzapplication.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/application/volumetest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

namespace
{
/// A picture of one colour, with a white first voxel.
Raster Filled(glm::ivec2 size, glm::u8vec3 colour)
{
    Raster picture = Raster::ConstructEmpty(Raster::RGBA8, {size, 1});
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            uint8_t* voxel = picture.GetScanLinePtr(y, 0) + 4 * x;
            std::copy_n(&colour[0], 3, voxel);
            voxel[3] = 255;
        }
    // Comes after the loop, which would otherwise paint over it. The white corner shows where a
    // picture starts and whether it has been flipped.
    std::fill_n(picture.GetScanLinePtr(0, 0), 4, 255);
    return picture;
}

std::string PNGOf(const Raster& picture)
{
    const std::vector<uint8_t> png = Raster2PNG(picture);
    return {png.begin(), png.end()};
}

// Fills in the full picture alone, as Base64 of a PNG. The rest of the record keeps its defaults,
// which is enough for a card that is only displayed.
CardRecord CardShowing(const Raster& picture)
{
    CardRecord card;
    const std::string png = PNGOf(picture);
    card.m_imageDataFull = Base64Encode(png.data(), int(png.size()));
    return card;
}

// The main channel lies 180 above the other two, which leaves room for the scene's lighting before
// CountTinted stops recognising the colour.
constexpr glm::u8vec3 k_red(200, 20, 20), k_green(20, 200, 20), k_blue(20, 20, 200);

// Expects four bytes per voxel, as Filled produces, and widens them to int so that they compare
// directly with glm::ivec4 values.
glm::ivec4 At(const Raster& raster, int x, int y)
{
    const uint8_t* voxel = raster.GetScanLinePtr(y, 0) + 4 * x;
    return {voxel[0], voxel[1], voxel[2], voxel[3]};
}

/// Three pictures in the library's active folder, and a card that is no card.
class SupplementalFiles : public AppTest
{
protected:
    SupplementalFiles()
    {
        for (const char* name : {"a.png", "b.png", "c.png"})
            Write(fs::path("supplemental") / name, Filled({300, 200}, k_red));
        EXPECT_TRUE(CardManager::SaveCardToFile(CardShowing(Filled({300, 200}, k_red)),
                                                ProgramData() / "supplemental" / "card.qzc"));
        ZR::ReplaceFile(ProgramData() / "supplemental" / "damaged.qzc", "not a card");
        SupplementalLibrary& library = *GetCore().GetSupplementalLibrary();
        // The files were written directly to disk, so the library has to be reloaded before its
        // active list can include them.
        library.ReloadLibrary();
        library.SetActiveFilesList("");
        Step();
    }

    static fs::path ProgramData() { return ZR::FileSystem::GetAbsolutePath("", ZR::Location::ProgramData); }
    static void Write(const fs::path& name, const Raster& picture)
    {
        const std::vector<uint8_t> png = Raster2PNG(picture);
        fs::create_directories((ProgramData() / name).parent_path());
        ZR::ReplaceFile(ProgramData() / name, std::string(png.begin(), png.end()));
    }

    SupplementalFileManager& Manager() { return *GetCore().GetSupplementalFileManager(); }
    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }

    /// A saved narration that shows each of the pictures for a while, as a presentation holds it. The first comes
    /// once a playback has faded in.
    PresentationFile::Narration Record(const std::string& name, const std::vector<std::string>& pictures)
    {
        Player().RecordWithCountdown(name);
        EXPECT_TRUE(StepUntil([&] { return Player().GetState() == NarrationPlayer::Recording; }));
        // The recording's preview takes the first frame drawn.
        RunFrames(3);
        // Leaves a stretch without pictures at the start, so that on playback the fade-in is over
        // before the first one appears.
        Step(130);
        for (const std::string& picture : pictures)
        {
            Manager().SetDisplayImage(fs::path("supplemental") / picture);
            Step(20);
        }
        EXPECT_TRUE(Player().StopRecording());
        Player().SaveRecording();
        // Cleared after saving, so the change is not part of the recording and a later playback
        // starts with nothing on display.
        Manager().SetDisplayImage("");
        // Reads the narration back from disk, so a presentation embeds what was saved. The result
        // has no preview, as only name, duration and recording are filled in.
        const NarrationFile file = Player().ReadNarrationFile(name);
        return {name, file.narration.narrationDurationSeconds, file.narration.recording};
    }

    /// Steps until the narration player is idle, and draws the room each time another name is on display.
    std::vector<std::pair<std::string, Picture>> WatchPlayback()
    {
        std::vector<std::pair<std::string, Picture>> shown;
        // The limit of 600 frames keeps a playback that gets stuck from hanging the test; the
        // caller then finds too few or wrong pictures.
        for (int frame = 0; frame < 600 && Player().GetState() != NarrationPlayer::Idle; ++frame)
        {
            Step();
            const std::string name = Manager().GetDisplayImageName();
            // Compares with the last entry only, so a picture that returns after another one is
            // listed again. Frames with nothing on display are skipped.
            if (!name.empty() && (shown.empty() || shown.back().first != name))
                shown.emplace_back(name, Render());
        }
        return shown;
    }
};

/// Pixels in which that channel stands out. The screens showing a picture of that colour give several thousand; the
/// sunset outside gives about a thousand red ones.
int CountTinted(const Picture& picture, int channel)
{
    // The channel must exceed the larger of the other two by more than 25. For k_red that is 200
    // against 20 + 25 = 45. The remainder by 3 wraps around, so blue (2) is compared with red (0)
    // and green (1).
    return picture.Count(
        [=](glm::ivec4 p) { return p[channel] > 25 + std::max(p[(channel + 1) % 3], p[(channel + 2) % 3]); });
}
constexpr int k_redChannel = 0, k_greenChannel = 1, k_blueChannel = 2;
} // namespace

TEST_F(SupplementalFiles, StepsThroughTheActiveFilesAsSlides)
{
    // The two cards count as slides like the three pictures, the damaged one included. Valid
    // indices run from 0 to 5, where 5 lies past the last file and shows nothing.
    ASSERT_EQ(GetCore().GetSupplementalLibrary()->GetActiveFilesList().size(), 5u);
    Manager().SetSlideIndex(1);
    EXPECT_EQ(Manager().GetSlideIndex(), 1);
    EXPECT_EQ(Manager().GetDisplayImageName(), "b.png");
    // One step back from the first slide leads to the blank position at the end.
    Manager().SetSlideIndex(-1);
    EXPECT_EQ(Manager().GetSlideIndex(), 5);
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
    // Anything past the blank position starts over at 0. It is not a remainder: 7 modulo 6 would
    // give slide 1.
    Manager().SetSlideIndex(7);
    EXPECT_EQ(Manager().GetSlideIndex(), 0);
    EXPECT_EQ(Manager().GetDisplayImageName(), "a.png");
    Manager().SetSlideIndex(5);
    EXPECT_EQ(Manager().GetSlideIndex(), 5);
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
}

TEST_F(SupplementalFiles, PathsOutsideTheLibraryAndBadCardsChangeNothing)
{
    // Puts a known picture on display first, so that a path wrongly accepted, or one that clears
    // the display, shows up as a changed name.
    Manager().SetDisplayImage("supplemental/c.png");
    ASSERT_EQ(Manager().GetDisplayImageName(), "c.png");
    Write("outside.png", Filled({30, 20}, {9, 0, 0}));
    // Seen from the program data folder, "supplemental/../../outside.png" ends up in the parent
    // folder. A real picture is put there, so the refusal cannot be explained by an absent file.
    const std::string outside = (ProgramData().parent_path() / "outside.png").string();
    ZR::ReplaceFile(outside, *ZR::ReadWholeFile(ProgramData() / "outside.png"));
    for (const fs::path& path : {fs::path("supplemental/../../outside.png"), fs::path(outside),
                                 fs::path("supplemental/damaged.qzc"), fs::path("supplemental/missing.qzc")})
    {
        Manager().SetDisplayImage(path);
        EXPECT_EQ(Manager().GetDisplayImageName(), "c.png") << path;
        Manager().LaunchQZC(path);
        Step();
    }
    Manager().SetDisplayImage("");
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
}

TEST(SupplementalCanvas, CentresThePictureAtThreeToTwo)
{
    // Each case gives picture size, canvas size and the picture's offset. At 400 by 100 the canvas
    // needs 400 / 1.5 = 266 rows, rounded down, and (266 - 100) / 2 = 83 of them lie above. At 100
    // by 100 it is widened to 150, with 25 columns on the left.
    const std::tuple<glm::ivec2, glm::ivec2, glm::ivec2> cases[] = {
        {{400, 100}, {400, 266}, {0, 83}}, {{100, 100}, {150, 100}, {25, 0}}, {{300, 200}, {300, 200}, {0, 0}}};
    for (const auto& [size, canvasSize, offset] : cases)
    {
        const Raster canvas = PlaceOnDisplayCanvas(Filled(size, {100, 0, 0}));
        EXPECT_EQ(canvas.GetSize(), glm::ivec3(canvasSize, 1)) << size.x;
        EXPECT_EQ(At(canvas, offset.x, offset.y), glm::ivec4(255)) << size.x;
        EXPECT_EQ(At(canvas, offset.x + size.x - 1, offset.y + size.y - 1), glm::ivec4(100, 0, 0, 255)) << size.x;
        if (offset != glm::ivec2(0))
        {
            // Steps one voxel out of the picture, along the padded axis only: (0, 83) becomes (0,
            // 82) and (25, 0) becomes (24, 0). The margin there is fully transparent. A picture
            // that fills its canvas has no margin to look at.
            EXPECT_EQ(At(canvas, offset.x - (offset.x > 0), offset.y - (offset.y > 0)), glm::ivec4(0)) << size.x;
        }
    }
}

TEST_F(SupplementalFiles, ANarrationShowsThePicturesItRecordedAndNeedsThem)
{
    Record("tour", {"b.png", "card.qzc"});
    EXPECT_THAT(Player().GetRecordingRequiredSupplementalFiles("tour"), testing::ElementsAre("b.png", "card.qzc"));
    // With the display empty, the names collected next can only come from the playback.
    ASSERT_EQ(Manager().GetDisplayImageName(), "");

    ASSERT_TRUE(Player().Play("tour"));
    const auto shown = WatchPlayback();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "b.png");
    EXPECT_GT(CountTinted(shown[0].second, k_redChannel), 5000) << "the library's picture";
    EXPECT_EQ(shown[1].first, "card.qzc");
    EXPECT_GT(CountTinted(shown[1].second, k_redChannel), 5000) << "the library's card";
    EXPECT_EQ(Manager().GetDisplayImageName(), "") << "the end of the narration hides the slide";
}

TEST_F(SupplementalFiles, APresentationShowsItsOwnPicturesInPlaceOfTheLibrarys)
{
    // All three recorded files are red in the library, so any use of the library's copy would give
    // itself away by colour.
    const PresentationFile::Narration narration = Record("tour", {"b.png", "card.qzc", "c.png"});
    const auto embedded = [](const std::string& name, PresentationFile::SupplementaryFileFormat format,
                             const std::string& bytes) {
        return PresentationFile::SupplementaryFile{name, format, ZR::FileHandle::CopyOf(bytes)};
    };
    ZR::FileHandle card = ZR::FileHandle::CreateInMemory();
    WriteCardRecord(card, CardShowing(Filled({300, 200}, k_green)));
    std::string cardBytes;
    // Writing left the position at the end of the card, so it must go back to the start before
    // everything is read.
    card.Seek(0);
    ASSERT_TRUE(card.ReadAll(cardBytes));
    // c.png is only in the library, which a presentation does not look at.
    ASSERT_FALSE(
        GetCore()
            .GetPresentationLibrary()
            ->CreatePresentationFile("Talk", "", "", 0, {},
                                     {embedded("b.png", PresentationFile::PNG, PNGOf(Filled({300, 200}, k_blue))),
                                      embedded("card.qzc", PresentationFile::QZC, cardBytes)},
                                     {PresentationFile::NARRATION}, {narration}, {})
            .empty());

    ASSERT_TRUE(GetCore().GetPresentationManager()->PlayPresentation("Talk"));
    const auto shown = WatchPlayback();
    // Three pictures were recorded but only two are embedded. The third stays away although the
    // library has a c.png.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "b.png");
    shown[0].second.Save("supplemental_presentation_picture");
    EXPECT_GT(CountTinted(shown[0].second, k_blueChannel), 5000);
    // The bound is not zero because the sunset alone accounts for about a thousand red pixels.
    EXPECT_LT(CountTinted(shown[0].second, k_redChannel), 2000);
    EXPECT_EQ(shown[1].first, "card.qzc");
    EXPECT_GT(CountTinted(shown[1].second, k_greenChannel), 5000);
    EXPECT_LT(CountTinted(shown[1].second, k_redChannel), 2000);
}

namespace
{
using SharedSupplementalFiles = WithPeer<SupplementalFiles>;

glm::ivec3 SizeOfPNG(const ZR::FileHandle& file)
{
    std::string png;
    // A state without a readable picture yields size zero, so a comparison fails with a clear
    // value instead of decoding nothing.
    if (!file.Valid() || !file.ReadAll(png))
        return glm::ivec3(0);
    return DecodePNG({reinterpret_cast<const uint8_t*>(png.data()), png.size()}).GetSize();
}
} // namespace

TEST_F(SharedSupplementalFiles, APictureAndACardReachTheOtherUserAndOnesOwnDisplay)
{
    const StateSync::WorldState& other = m_peerWorld;
    Manager().SetDisplayImage("supplemental/b.png");
    // In a session the request first has to travel through the shared state. Without one, as in
    // the tests above, the name changes at once.
    EXPECT_EQ(Manager().GetDisplayImageName(), "") << "shown once the session carries it";
    // Has to be an ASSERT, since the image read next is meaningless until the name has arrived.
    ASSERT_TRUE(Until([&] { return other.m_supplementalImageName == "b.png"; }));
    EXPECT_EQ(SizeOfPNG(other.m_supplementalImage), glm::ivec3(300, 200, 1));
    EXPECT_TRUE(Until([&] { return Manager().GetDisplayImageName() == "b.png"; }));

    // A card travels as its picture, reduced.
    Manager().SetDisplayImage("supplemental/card.qzc");
    ASSERT_TRUE(Until([&] { return other.m_supplementalImageName == "card.qzc"; }));
    // The card's stored picture is 300 by 200, like b.png, but it is sent at 640 by 360. The size
    // therefore does not come from the card.
    EXPECT_EQ(SizeOfPNG(other.m_supplementalImage), glm::ivec3(640, 360, 1));
    EXPECT_TRUE(Until([&] { return Manager().GetDisplayImageName() == "card.qzc"; }));
}

namespace
{
class SupplementalCards : public VolumeTest
{
protected:
    SupplementalFileManager& Manager() { return *GetCore().GetSupplementalFileManager(); }
};
} // namespace

TEST_F(SupplementalCards, ACardOpensItsProjectAndView)
{
    ASSERT_TRUE(App().OpenProjectByPath(TestVolume{}.Write().string()));
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetProject() != nullptr; }));
    const glm::vec3 placed(0.2f, 0.1f, 1.3f);
    // A position unlike the starting one, marked as changed and followed by a step, so that the
    // application has taken it over before the card records the view.
    Volume().GetTransformation()->SetPosition(placed);
    Volume().SetIsTransformationDirty(true);
    Step();
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("supplemental", ZR::Location::ProgramData);
    fs::create_directories(folder);
    ASSERT_TRUE(CardManager::SaveCardToFile(GetCore().GetCardManager()->CreateCard(), folder / "view.qzc"));
    // The project must be closed before the launch. Otherwise the card would find it open with the
    // volume already in place, and the checks below would pass without it doing anything.
    App().CloseOpenedProject();
    Step(2);
    ASSERT_EQ(GetCore().GetProject(), nullptr);

    Manager().LaunchQZC("supplemental/view.qzc");
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetProject() != nullptr; }));
    // Waits again because the project may be open before the card's view has been applied. The
    // small tolerance allows for rounding when the position is stored and restored.
    EXPECT_TRUE(StepUntil([&] { return glm::distance(Volume().GetTransformation()->GetPosition(), placed) < 1e-4f; }));
}
