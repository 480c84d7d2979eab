#pragma once

#include <glm/vec2.hpp>

#include <memory>

class Raster;

namespace ZR
{
class Texture;
}

/// Puts a picture into the texture as its rows come, first row first, with nearest sampling. 8-bit colour is sRGB.
/// Deeper components keep their top byte, and floats are clamped to 0 … 1. False, leaving the texture as it was, for a
/// raster that is not a valid picture. Frame thread only.
bool UploadPicture(ZR::Texture& texture, const Raster& picture);

/// The picture shown for one that cannot be read.
std::shared_ptr<ZR::Texture> GetDefaultPicture();
/// The size at which the default picture is shown.
inline constexpr glm::vec2 k_defaultPictureSize{106, 106};
