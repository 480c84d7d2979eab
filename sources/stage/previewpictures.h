#pragma once

#include "stage/imageitem.h"

#include <functional>
#include <memory>
#include <vector>

class ImageRender;
class ObjectScene;

namespace ZR
{
class Texture;
}

/// Where a preview's pictures go: the render that draws them, and the scene that holds their boxes. `Core` owns both.
struct PictureStage
{
    ImageRender* render = nullptr;
    ObjectScene* objects = nullptr;
};

/// The pictures a preview has made: each is drawn by the image render, and its box is in the object scene.
namespace PreviewPictures
{
/// Takes the pictures out of the render and their boxes out of the scene.
void Remove(const PictureStage& stage, const std::vector<ImageItemPtr>& pictures);

/// A visible picture of that kind whose box, when let go of after a grab that was no drag, runs `onClick` with it.
ImageItemPtr Add(const PictureStage& stage, ImageItem::Kind kind, std::shared_ptr<ZR::Texture> texture, glm::vec2 size,
                 std::function<void(ImageItem&)> onClick);

/// `count` fresh textures, or the ones there are if there are that many already.
void Reserve(std::vector<std::shared_ptr<ZR::Texture>>& textures, std::vector<glm::vec2>& sizes, size_t count);
} // namespace PreviewPictures
