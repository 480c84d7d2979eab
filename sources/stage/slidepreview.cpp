/*
 * Shows the library's active files as pictures on the stage and keeps the slide show's index in
 * step with the selected one. Refresh reads and decodes each file, uploads it and adds its
 * picture; a click or a step to the next or previous slide then sets both the index and the
 * selection. An index equal to the number of files stands for no slide.
 */
#include "stage/slidepreview.h"

#include "common/base64.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/supplementalfilemanager/slideshow.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "stage/imagerender.h"
#include "stage/pictureupload.h"
#include "stage/previewpictures.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <exception>

namespace fs = boost::filesystem;

namespace
{
/// The PNG bytes of a slide: the file, or a card's thumbnail.
std::optional<std::string> ReadSlideBytes(const fs::path& file)
{
    // The comparison is exact, so files with another ending, including `.QZC`, are read as they
    // are.
    if (file.extension() != ".qzc")
        return ZR::ReadWholeFile(file);
    return Base64Decode(ReadCardFile(file).m_imageDataThumbnail);
}

// Missing bytes and exceptions both end in a log entry and an empty raster, so Refresh goes on
// with the next file.
Raster ReadSlide(const fs::path& entry)
{
    const fs::path file = ZR::FileSystem::GetAbsolutePath(entry, ZR::Location::ProgramData);
    try
    {
        if (const std::optional<std::string> bytes = ReadSlideBytes(file))
            return DecodePNG({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
        QZERROR("The slide %s cannot be read.", file.string().c_str());
    }
    catch (const std::exception& error)
    {
        QZERROR("The slide %s cannot be read: %s", file.string().c_str(), error.what());
    }
    return {};
}

std::vector<ImageItemPtr> SlidesOf(const ImageRender& render)
{
    std::vector<ImageItemPtr> slides;
    for (const ImageRender::Entry& entry : render.GetImagesOfKind(ImageItem::Slide))
        slides.push_back(entry.second);
    return slides;
}
} // namespace

void SlidePreview::Refresh()
{
    m_needsRefresh = false;
    const std::vector<fs::path> files = m_library.GetActiveFilesList();
    PreviewPictures::Remove(m_stage, SlidesOf(*m_stage.render));
    if (files.empty())
        return;
    PreviewPictures::Reserve(m_textures, m_sizes, files.size());

    for (size_t i = 0; i < files.size(); ++i)
    {
        const Raster slide = ReadSlide(files[i]);
        std::shared_ptr<ZR::Texture> shown = m_textures[i];
        m_sizes[i] = glm::vec2(slide.GetSize());
        if (!UploadPicture(*shown, slide))
        {
            // Only the local pointer changes. `m_textures[i]` keeps its own texture, which the
            // next Refresh can fill without touching the default picture.
            shown = GetDefaultPicture();
            m_sizes[i] = k_defaultPictureSize;
        }
        // The callback refers to the slide show and the render directly, so both must outlive the
        // picture. The selection is cleared before the item is selected, or the item would lose it
        // again.
        const ImageItemPtr picture =
            PreviewPictures::Add(m_stage, ImageItem::Slide, shown, m_sizes[i],
                                 [&slides = m_slides, &render = *m_stage.render, i](ImageItem& item) {
                                     slides.SetSlideIndex(int(i));
                                     render.ClearSelection();
                                     item.SetSelected(true);
                                 });
        picture->SetName(files[i].string());
    }
}

// Steps through one more position than there are slides: with three, 0, 1, 2, 3 for none, then 0.
// Without files the remainder by 1 is 0, which is none as well.
void SlidePreview::NextSlide() { StepTo((m_slides.GetSlideIndex() + 1) % (CountSlides() + 1)); }

void SlidePreview::PreviousSlide()
{
    const int count = CountSlides();
    // Adding `count` is one step back modulo `count + 1`, without a negative operand: with three
    // slides, 0 goes to (0 + 3) % 4 = 3, none, and 3 goes to 2.
    StepTo((m_slides.GetSlideIndex() + count) % (count + 1));
}

// Asks the library each time. The textures would not do as a count, since Refresh leaves them
// alone when the list becomes empty.
int SlidePreview::CountSlides() const { return int(m_library.GetActiveFilesList().size()); }

void SlidePreview::StepTo(int slide)
{
    m_slides.SetSlideIndex(slide);
    m_stage.render->SelectSlide(slide);
}
