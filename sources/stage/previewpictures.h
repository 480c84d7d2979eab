#pragma once

#include "stage/imageitem.h"

#include <functional>
#include <memory>
#include <vector>

class Core;

namespace ZR
{
class Texture;
}

/// The pictures a preview has made: each is drawn by the image render, and its box is in the object scene.
namespace PreviewPictures
{
/// Takes the pictures out of the render and their boxes out of the scene.
void Remove(Core& core, const std::vector<ImageItemPtr>& pictures);

/// A visible picture of that kind whose box, when let go of after a grab that was no drag, runs `onClick` with it.
ImageItemPtr Add(Core& core, ImageItem::Kind kind, std::shared_ptr<ZR::Texture> texture, glm::vec2 size,
                 std::function<void(ImageItem&)> onClick);

/// `count` fresh textures, or the ones there are if there are that many already.
void Reserve(std::vector<std::shared_ptr<ZR::Texture>>& textures, std::vector<glm::vec2>& sizes, size_t count);
} // namespace PreviewPictures
