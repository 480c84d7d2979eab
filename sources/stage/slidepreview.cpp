#include "stage/slidepreview.h"

#include "common/base64.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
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
    if (file.extension() != ".qzc")
        return ZR::ReadWholeFile(file);
    return Base64Decode(CardManager::GetSupplementalCard(file).m_imageDataThumbnail);
}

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
    const std::vector<fs::path> files = m_core->GetSupplementalLibrary()->GetActiveFilesList();
    PreviewPictures::Remove(*m_core, SlidesOf(*m_core->GetImageRender()));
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
            shown = GetDefaultPicture();
            m_sizes[i] = k_defaultPictureSize;
        }
        const ImageItemPtr picture =
            PreviewPictures::Add(*m_core, ImageItem::Slide, shown, m_sizes[i], [core = m_core, i](ImageItem& item) {
                core->GetSupplementalFileManager()->SetSlideIndex(int(i));
                core->GetImageRender()->ClearSelection();
                item.SetSelected(true);
            });
        picture->SetName(files[i].string());
    }
}

void SlidePreview::NextSlide()
{
    const int count = int(m_core->GetSupplementalLibrary()->GetActiveFilesList().size());
    StepTo((m_core->GetSupplementalFileManager()->GetSlideIndex() + 1) % (count + 1));
}

void SlidePreview::PreviousSlide()
{
    const int count = int(m_core->GetSupplementalLibrary()->GetActiveFilesList().size());
    StepTo((m_core->GetSupplementalFileManager()->GetSlideIndex() + count) % (count + 1));
}

void SlidePreview::StepTo(int slide)
{
    m_core->GetSupplementalFileManager()->SetSlideIndex(slide);
    m_core->GetImageRender()->SelectSlide(slide);
}
