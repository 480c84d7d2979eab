/*
 * Enters a picture in two places, the image render and the object scene, and takes it out of both
 * again. `Reserve` readies a texture and a size for each picture.
 */
#include "stage/previewpictures.h"

#include "interactiveobject/objectscene.h"
#include "stage/imagerender.h"
#include "zrframework/zrtexture/zrtexture.h"

namespace PreviewPictures
{
void Remove(const PictureStage& stage, const std::vector<ImageItemPtr>& pictures)
{
    for (const ImageItemPtr& picture : pictures)
    {
        // A picture without a box still has to leave the render.
        if (const InteractiveCuboidPtr& box = picture->GetInteractiveObject())
            stage.objects->RemoveObject(box);
        stage.render->RemoveImage(picture);
    }
}

ImageItemPtr Add(const PictureStage& stage, ImageItem::Kind kind, std::shared_ptr<ZR::Texture> texture, glm::vec2 size,
                 std::function<void(ImageItem&)> onClick)
{
    const auto picture = std::make_shared<ImageItem>();
    picture->SetKind(kind);
    picture->SetTexture(std::move(texture), size);
    picture->CreateInteractiveObject(true);
    picture->SetVisible(true);
    const InteractiveCuboidPtr& box = picture->GetInteractiveObject();
    // The callback lives in the picture's own box, so a shared pointer here would keep the picture
    // alive through itself.
    box->SetOnRelease([weak = std::weak_ptr(picture), onClick = std::move(onClick)] {
        if (const ImageItemPtr picture = weak.lock(); picture && picture->GetClickAllowed())
            onClick(*picture);
    });
    stage.objects->AddObject(box);
    stage.render->AddImage(picture);
    return picture;
}

void Reserve(std::vector<std::shared_ptr<ZR::Texture>>& textures, std::vector<glm::vec2>& sizes, size_t count)
{
    if (textures.size() == count)
        return;
    // Any other count replaces every texture: going from 3 to 5 makes five new ones, not two.
    textures.resize(count);
    sizes.resize(count);
    for (auto& texture : textures)
        texture = ZR::Texture::Create();
}
} // namespace PreviewPictures
