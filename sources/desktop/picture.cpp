/*
 * Reads a named resource and decodes it with stb_image into four bytes per pixel.
 */
#include "desktop/picture.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"

#include <stb_image.h>

#include <cstring>

std::optional<Picture> LoadPicture(const char* name)
{
    const std::optional<std::string> png = ZR::ReadResource(name);
    if (!png)
        return std::nullopt;

    const auto* bytes = reinterpret_cast<const stbi_uc*>(png->data());
    glm::ivec2 size(0);
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(bytes, int(png->size()), &size.x, &size.y, &channels, STBI_rgb_alpha), stbi_image_free);
    // `channels` tells what the file holds, not the four asked for, so grey pictures are refused
    // here, as are 16-bit ones, which the loader would otherwise reduce to 8.
    if (!rgba || channels < STBI_rgb || stbi_is_16_bit_from_memory(bytes, int(png->size())))
        return std::nullopt;

    const auto* pixels = reinterpret_cast<const glm::u8vec4*>(rgba.get());
    return Picture{size, {pixels, pixels + size_t(size.x) * size.y}};
}
