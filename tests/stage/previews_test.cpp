/*
 * Checks that slide and scene previews turn files and narrations into the right pictures, and that
 * clicks on those pictures reach the right slide or scene. Slides works on the core's own slide
 * preview: files are put into the slide folder, listed, and then built into pictures. Scenes
 * builds a separate ScenePreview and feeds it through callbacks that read the fixture's members.
 * Both look at the outcome in the core's ImageRender, by kind, and read textures back as bytes to
 * compare pixels.
 */
#include "common/base64.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/formats/presentationfile.h"
#include "datalibraries/formats/preview.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "stage/imagerender.h"
#include "stage/pictureupload.h"
#include "stage/scenepreview.h"
#include "stage/slidefiles.h"
#include "stage/slidepreview.h"
#include "stage/texturebytes.h"
#include "support/application/apptest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace fs = boost::filesystem;
using SlideFiles::Filled;
using SlideFiles::PNGOf;
using testing::ElementsAre;

namespace
{
fs::path ProgramData() { return ZR::FileSystem::GetAbsolutePath("", ZR::Location::ProgramData); }

// Keeps the order in which ImageRender returns the entries; the tests index the result as slide or
// narration numbers. The shared pointers keep the pictures alive even after a refresh drops them.
std::vector<ImageItemPtr> Pictures(Core& core, ImageItem::Kind kind)
{
    std::vector<ImageItemPtr> pictures;
    for (const ImageRender::Entry& entry : core.GetImageRender()->GetImagesOfKind(kind))
        pictures.push_back(entry.second);
    return pictures;
}

/// Lets go of the picture as the object mover does.
void LetGo(ImageItem& picture)
{
    // A grab and release without movement counts as a click, provided the picture allows clicks.
    picture.GetInteractiveObject()->Grab();
    picture.GetInteractiveObject()->Release();
}

class Slides : public AppTest
{
protected:
    // The cast to a reference throws if the core's current preview is of another kind, so this is
    // for use while the slide preview is the current one.
    SlidePreview& Preview() { return dynamic_cast<SlidePreview&>(*GetCore().GetPreview()); }

    /// Lists the folder's files as the slides, in their order, and rebuilds the preview.
    void Activate()
    {
        // The files must be listed first, because Refresh() builds its pictures from that list.
        SlideFiles::Activate(GetCore());
        Preview().Refresh();
    }

    static fs::path Folder() { return SlideFiles::Folder(); }
    static void WriteCard(const std::string& name, const Raster& thumbnail)
    {
        // The thumbnail is stored as PNG bytes in Base64 text. Both steps are lossless, so a test
        // can expect the exact colours back.
        CardRecord card;
        const std::string png = PNGOf(thumbnail);
        card.m_imageDataThumbnail = Base64Encode(png.data(), int(png.size()));
        fs::create_directories(Folder());
        ASSERT_TRUE(CardManager::SaveCardToFile(card, Folder() / name));
    }
};

TEST_F(Slides, UploadEachPictureAsPillowDecodesIt)
{
    fs::create_directories(Folder());
    // The command fills the folder with seven pictures and, beside each, the bytes that its
    // texture should hold.
    ASSERT_EQ(std::system((std::string(SLIDES_COMMAND) + " " + Folder().string()).c_str()), 0);
    // The expected bytes are moved out before Activate(), which would otherwise list them as
    // slides too and break the count of seven.
    for (int i = 0; i < 7; ++i)
        fs::rename(Folder() / ("slide" + std::to_string(i) + ".expected"),
                   ProgramData() / ("expected" + std::to_string(i)));
    Activate();

    const std::vector<ImageItemPtr> pictures = Pictures(GetCore(), ImageItem::Slide);
    ASSERT_EQ(pictures.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        const std::string expected = *ZR::ReadWholeFile(ProgramData() / ("expected" + std::to_string(i)));
        ZR::Texture& texture = *pictures[size_t(i)]->GetTexture();
        // The last picture is read back with three channels, the others with four, to match the
        // layout of its expected bytes.
        const int channels = i == 6 ? 3 : 4;
        // Checked first, so that a wrong size is reported as such. The product leaves no room for
        // padding at the ends of rows.
        ASSERT_EQ(expected.size(), size_t(texture.m_width) * texture.m_height * channels);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both textures in full.
        EXPECT_TRUE(ReadTexture(texture, channels) == expected) << "the texture's rows differ from Pillow's";
        EXPECT_EQ(pictures[size_t(i)]->GetSize(), glm::vec2(texture.m_width, texture.m_height));
        EXPECT_EQ(pictures[size_t(i)]->GetName(), "supplemental/slide" + std::to_string(i) + ".png");
    }

    // Holding these shared pointers keeps the old textures alive, so equal pointers afterwards
    // prove that they were reused and not replaced at the same address.
    const std::vector<std::shared_ptr<ZR::Texture>> before = Preview().GetTextures();
    Preview().Refresh();
    EXPECT_EQ(Preview().GetTextures(), before) << "the same number of files keeps the textures";
    EXPECT_EQ(Pictures(GetCore(), ImageItem::Slide).size(), 7u) << "the old pictures are gone";
}

TEST_F(Slides, CardsShowTheirOwnThumbnailsAndUnreadableFilesTheDefaultPicture)
{
    // The two cards differ in size and colour, so swapped pictures would show. The third file has
    // a picture's extension but no picture in it.
    WriteCard("a.qzc", Filled({32, 18}, {200, 10, 10, 255}));
    WriteCard("b.qzc", Filled({20, 20}, {10, 10, 200, 255}));
    ZR::ReplaceFile(Folder() / "c.png", "no picture");
    Activate();

    const std::vector<ImageItemPtr> pictures = Pictures(GetCore(), ImageItem::Slide);
    ASSERT_EQ(pictures.size(), 3u);
    const std::string red = ReadTexture(*pictures[0]->GetTexture(), 4),
                      blue = ReadTexture(*pictures[1]->GetTexture(), 4);
    EXPECT_EQ(pictures[0]->GetSize(), glm::vec2(32, 18));
    // The first pixel as red, green, blue and alpha bytes: 200 is c8, 10 is 0a and 255 is ff.
    EXPECT_EQ(red.substr(0, 4), std::string("\xc8\x0a\x0a\xff"));
    EXPECT_EQ(pictures[1]->GetSize(), glm::vec2(20, 20));
    EXPECT_EQ(blue.substr(0, 4), std::string("\x0a\x0a\xc8\xff"));
    // The same texture object is expected, not a copy of it.
    EXPECT_EQ(pictures[2]->GetTexture(), GetDefaultPicture());
    EXPECT_EQ(pictures[2]->GetSize(), k_defaultPictureSize);
}

TEST_F(Slides, StepThroughTheSlidesWithANoSlidePlaceAfterTheLast)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
    {
        fs::create_directories(Folder());
        ZR::ReplaceFile(Folder() / name, PNGOf(Filled({30, 20}, {90, 90, 90, 255})));
    }
    Activate();
    SupplementalFileManager& slides = *GetCore().GetSupplementalFileManager();
    const std::vector<ImageItemPtr> pictures = Pictures(GetCore(), ImageItem::Slide);
    // Asks the pictures anew at each call, so it can be used after every step.
    auto selected = [&] {
        return std::vector<bool>{pictures[0]->GetSelected(), pictures[1]->GetSelected(), pictures[2]->GetSelected()};
    };

    // Three slides give four places, 0 to 3, where 3 selects no picture. Forward from 2 comes 3
    // and then 0, and back from 0 comes 3 again.
    slides.SetSlideIndex(2);
    Preview().NextSlide();
    EXPECT_EQ(slides.GetSlideIndex(), 3);
    EXPECT_THAT(selected(), ElementsAre(false, false, false));
    Preview().NextSlide();
    EXPECT_EQ(slides.GetSlideIndex(), 0);
    EXPECT_THAT(selected(), ElementsAre(true, false, false));
    Preview().PreviousSlide();
    EXPECT_EQ(slides.GetSlideIndex(), 3);

    // Letting go after a drag is no click; a click shows its slide and frames it.
    pictures[1]->SetClickAllowed(false);
    LetGo(*pictures[1]);
    EXPECT_EQ(slides.GetSlideIndex(), 3);
    pictures[1]->SetClickAllowed(true);
    LetGo(*pictures[1]);
    EXPECT_EQ(slides.GetSlideIndex(), 1);
    EXPECT_THAT(selected(), ElementsAre(false, true, false));
}

TEST_F(Slides, RefreshOnlyWhenVisibleAndAsked)
{
    fs::create_directories(Folder());
    ZR::ReplaceFile(Folder() / "a.png", PNGOf(Filled({30, 20}, {90, 90, 90, 255})));
    // Calls the listing alone, since the fixture's Activate() would also refresh and build the
    // very picture whose absence is checked.
    SlideFiles::Activate(GetCore());
    Preview().SetNeedsRefresh(true);
    Preview().RefreshIfNeeded();
    EXPECT_TRUE(Pictures(GetCore(), ImageItem::Slide).empty()) << "a hidden preview waits";
    // The earlier request must survive being ignored while hidden: it is not set again before the
    // second RefreshIfNeeded().
    Preview().SetVisible(true);
    Preview().RefreshIfNeeded();
    EXPECT_EQ(Pictures(GetCore(), ImageItem::Slide).size(), 1u);
    EXPECT_FALSE(Preview().GetNeedsRefresh());
}

class Scenes : public AppTest
{
protected:
    // The callbacks capture the fixture and read its members when called, so a test may set or
    // clear m_presentation after this wiring. The scene kind is made active here because the
    // preview is not the core's own.
    Scenes()
    {
        m_preview.SetStage({GetCore().GetImageRender(), GetCore().GetObjectScene()});
        m_preview.SetPresentationSource([this] { return m_presentation; });
        m_preview.SetScenePlayer([this](int narration) { m_played.push_back(narration); });
        GetCore().GetImageRender()->SetKindActive(ImageItem::Scene, true);
    }

    ScenePreview m_preview;
    // Empty means that no presentation is open, for which the preview must show no pictures.
    std::optional<PresentationFile> m_presentation;
    // Records the narration indices that clicks ask to play, in order.
    std::vector<int> m_played;
};

TEST_F(Scenes, ShowEachNarrationsThumbnailOrTheDefaultPicture)
{
    PresentationFile presentation;
    const Raster thumbnail = Filled({16, 9}, {1, 2, 3, 255});
    // The third narration is left without a thumbnail, as the missing case.
    presentation.narrations.resize(3);
    presentation.narrations[0].narrationThumbnail = EncodePreview(thumbnail);
    // The length is given explicitly because the bytes include zeros, at which a plain C string
    // would end.
    presentation.narrations[1].narrationThumbnail = ZR::FileHandle::CopyOf(std::string("\x05\0\0\0\xff\xff", 6));
    m_presentation = presentation;
    m_preview.Build();

    const std::vector<ImageItemPtr> pictures = Pictures(GetCore(), ImageItem::Scene);
    ASSERT_EQ(pictures.size(), 3u);
    // The 16 by 9 thumbnail is shown ten times as large, unlike a slide, whose size is that of its
    // pixels.
    EXPECT_EQ(pictures[0]->GetSize(), glm::vec2(160, 90));
    EXPECT_EQ(ReadTexture(*pictures[0]->GetTexture(), 4).substr(0, 8), std::string("\x01\x02\x03\xff\x01\x02\x03\xff"));
    for (int i : {1, 2})
    {
        EXPECT_EQ(pictures[size_t(i)]->GetTexture(), GetDefaultPicture()) << "damaged or missing: " << i;
        EXPECT_EQ(pictures[size_t(i)]->GetSize(), k_defaultPictureSize);
    }

    LetGo(*pictures[2]);
    pictures[0]->SetClickAllowed(false);
    LetGo(*pictures[0]);
    // One entry proves two things: the click on the third picture passes index 2, and the picture
    // with clicks disallowed adds nothing.
    EXPECT_THAT(m_played, ElementsAre(2));

    m_presentation.reset();
    m_preview.Refresh();
    EXPECT_TRUE(Pictures(GetCore(), ImageItem::Scene).empty());
}
} // namespace
