/*
 * Turns a raster into PNG bytes and those into base64 text, and back again; an invalid picture and
 * an empty text stand for each other.
 */
#include "datalibraries/storage/picturetext.h"

#include "common/base64.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "zrframework/zrlog.h"

#include <stdexcept>

std::string PictureToText(const Raster& picture)
{
    if (!picture.Valid())
        return {};
    const std::vector<uint8_t> file = Raster2PNG(picture);
    return Base64Encode(file.data(), static_cast<int>(file.size()));
}

Raster PictureFromText(const std::string& text)
{
    if (text.empty())
        return {};
    try
    {
        const std::string file = Base64Decode(text);
        // The flip puts the bottom row first. PictureToText has no counterpart to it, and hands
        // its rows to the encoder as they are.
        return DecodePNG({reinterpret_cast<const uint8_t*>(file.data()), file.size()}).MirrorY();
    }
    catch (const std::exception& error)
    {
        Print(LogWarning, "Ignoring a damaged thumbnail: %s", error.what());
        return {};
    }
}
