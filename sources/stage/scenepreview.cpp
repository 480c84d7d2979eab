/*
 * Fills the stage with one clickable thumbnail per narration. Refresh takes a fresh copy of the
 * presentation, removes the old pictures, then uploads each thumbnail and adds its picture. A
 * narration's index is also its place in the textures and sizes, and the number handed to the
 * player.
 */
#include "stage/scenepreview.h"

#include "datalibraries/formats/presentationfile.h"
#include "stage/imagerender.h"
#include "stage/pictureupload.h"
#include "stage/previewpictures.h"
#include "zrframework/zrlog.h"

#include <exception>

namespace
{
/// A narration's thumbnail is shown at this size, whatever its own.
constexpr glm::vec2 k_thumbnailSize{160, 90};

// A failure is logged and gives an empty raster, so one bad thumbnail costs only its own picture.
Raster ReadThumbnail(const PresentationFile::Narration& narration)
{
    try
    {
        return narration.GetRaster();
    }
    catch (const std::exception& error)
    {
        QZERROR("The thumbnail of the narration %s cannot be read: %s", narration.narrationName.c_str(), error.what());
        return {};
    }
}

// Gathers the items into a separate list, which stays whole while they are taken off the stage.
std::vector<ImageItemPtr> ShownPictures(const ImageRender& render)
{
    std::vector<ImageItemPtr> pictures;
    for (const ImageRender::Entry& entry : render.GetImages(false))
        pictures.push_back(entry.second);
    return pictures;
}
} // namespace

ScenePreview::ScenePreview() = default;
ScenePreview::~ScenePreview() = default;

void ScenePreview::Refresh()
{
    m_needsRefresh = false;
    std::optional<PresentationFile> presentation = m_source ? m_source() : std::nullopt;
    PreviewPictures::Remove(m_stage, ShownPictures(*m_stage.render));
    // The old pictures are already gone here, so without narrations the stage is left empty.
    if (!presentation || presentation->narrations.empty())
        return;
    const std::vector<PresentationFile::Narration> narrations = std::move(presentation->narrations);
    // A slot may hold the default picture from an earlier refresh; starting afresh keeps a new
    // thumbnail from being uploaded into it.
    m_textures.clear();
    PreviewPictures::Reserve(m_textures, m_sizes, narrations.size());

    for (size_t i = 0; i < narrations.size(); ++i)
    {
        std::shared_ptr<ZR::Texture> shown = m_textures[i];
        m_sizes[i] = k_thumbnailSize;
        if (!UploadPicture(*shown, ReadThumbnail(narrations[i])))
        {
            shown = m_textures[i] = GetDefaultPicture();
            m_sizes[i] = k_defaultPictureSize;
        }
        // The callback holds copies of the player and the index, so a player set later takes
        // effect only from the next Refresh.
        PreviewPictures::Add(m_stage, ImageItem::Scene, shown, m_sizes[i], [player = m_player, i](ImageItem&) {
            if (player)
                player(int(i));
        });
    }
}
