/*
 * Turns a stored preview into a texture and hands it to a receiver. A project's picture is decoded
 * inside a task and uploaded in its continuation, while a presentation's is fetched and uploaded
 * in one task on the main thread. Both carry a weak reference to the loader's current token and
 * end without a call once that token has been replaced or destroyed.
 */
#include "menustates/mainmenu/thumbnailloader.h"

#include "datalibraries/presentationlibrary.h"
#include "datalibraries/storage/picturetext.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrgl/zrgl.h"

namespace
{
enum class FirstRow
{
    Top,
    Bottom
};

/// A widget's texture begins at the top.
ZR::TexturePtr Upload(const Raster& picture, FirstRow first)
{
    const glm::ivec2 size = picture.GetSize();
    const GLenum format = picture.GetDataType() == Raster::RGB8 ? GL_RGB : GL_RGBA;

    ZR::TexturePtr texture = ZR::Texture::Create();
    texture->m_width = size.x;
    texture->m_height = size.y;
    texture->Bind(0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, size.x, size.y, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // Rows are copied singly so that their order can be reversed: with a height of 4 and the first
    // row at the bottom, picture row 0 goes to texture row 3.
    for (int y = 0; y < size.y; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first == FirstRow::Top ? y : size.y - 1 - y, size.x, 1, format,
                        GL_UNSIGNED_BYTE, picture.Row<uint8_t>(y));
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    texture->Unbind();
    return texture;
}

// `Upload` takes whatever is not RGB8 for RGBA, so other types must be stopped here.
bool IsColorPicture(const Raster& picture)
{
    return picture.Valid() && (picture.GetDataType() == Raster::RGB8 || picture.GetDataType() == Raster::RGBA8);
}
} // namespace

void ThumbnailLoader::LoadProject(std::string encoded, Receiver receiver)
{
    TaskManager::GetInstance().PushTask([wanted = std::weak_ptr(m_wanted), encoded = std::move(encoded),
                                         receiver = std::move(receiver)](TaskManager::Continuation& then) {
        // The picture is decoded as this capture is initialised, so within the task; only the
        // check and the upload wait for the continuation.
        then = [wanted, receiver, picture = PictureFromText(encoded)] {
            if (!wanted.expired() && IsColorPicture(picture))
                receiver(Upload(picture, FirstRow::Bottom));
        };
    });
}

void ThumbnailLoader::LoadPresentation(const PresentationLibrary& library, const std::string& path, Receiver receiver)
{
    // The library is the frame thread's.
    TaskManager::GetInstance().PushMainThreadTask(
        [wanted = std::weak_ptr(m_wanted), &library, file = fs::path(path), receiver = std::move(receiver)]() mutable {
            // The library is borrowed by reference, so a cancelled request returns before using
            // it.
            if (wanted.expired())
                return;
            if (const Raster picture = library.GetThumbnailImage(file); IsColorPicture(picture))
                receiver(Upload(picture, FirstRow::Top));
        });
}
