/*
 * Decodes texture images and stacks them into one layered raster for the mesh loaders. The slice
 * number is the position in the list, which the loaders have already written into the vertex tags,
 * so an image that failed to decode still takes up its slice. Failures are logged and give an
 * invalid raster rather than an exception.
 */
#include "foundation/meshset/formats/materialimages.h"

#include "foundation/meshset/geometry/meshgeometry.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "platform/fs.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cstring>

namespace MeshFiles
{
namespace
{
// Channel counts of 2 and 4 are grey and colour with alpha; 1 and 3 are without.
bool HasAlpha(int channelCount) { return channelCount % 2 == 0; }

Raster MakeOpaqueAlpha(const Raster& channel)
{
    Raster alpha = Raster::ConstructEmpty(channel);
    // Bytes of 0xFF give the largest value in 8 and in 16 bits alike.
    std::memset(alpha.GetData(), 0xFF, alpha.GetDataSize());
    return alpha;
}

/// Between grey and colour, with and without alpha, in 8 and 16 bits.
Raster ConvertLike(Raster image, const Raster& model)
{
    // The depth is changed first, so that the channels taken below, and an alpha made from them,
    // already have the depth of the model.
    if (image.GetComponentType() != model.GetComponentType())
        image = model.GetComponentType() == ProjectIO::UINT8 ? image.ConvertTo8Bit() : image.ConvertTo16Bit();
    const int from = image.GetChannelCount();
    const int to = model.GetChannelCount();
    if (from == to)
        return image;

    std::vector<Raster> channels;
    // Grey is repeated for each colour: going from 2 channels to 4 takes channels 0, 0, 0 and then
    // alpha from channel 1. Going from colour to grey keeps just the first channel.
    for (int channel = 0; channel < to - HasAlpha(to); ++channel)
        channels.push_back(image.ExtractChannel(from >= 3 ? channel : 0));
    if (HasAlpha(to))
        channels.push_back(HasAlpha(from) ? image.ExtractChannel(from - 1) : MakeOpaqueAlpha(channels.front()));
    return channels.size() == 1 ? channels.front() : Raster::Combine(channels);
}
} // namespace

Raster DecodeMaterialImage(const std::string& name, std::string_view bytes)
{
    std::string extension = ZR::ToLower(fs::path(name).extension().string());
    // Strips blanks after the extension. If there is nothing else, npos + 1 is 0 and the whole
    // text is erased.
    extension.erase(extension.find_last_not_of(" \t") + 1);
    const std::span file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try
    {
        if (extension != ".png" && extension != ".jpg" && extension != ".jpeg")
            throw std::runtime_error("only PNG and JPEG are supported");
        const Raster image = extension == ".png" ? DecodePNG(file) : DecodeJPEG(file);
        Print(LogInfo, "Image file %s decoded", name.c_str());
        return image;
    }
    catch (const std::runtime_error& error)
    {
        Print(LogWarning, "Could not read the texture image %s: %s", name.c_str(), error.what());
        return {};
    }
}

Raster CombineMaterialImages(std::vector<Raster> images)
{
    if (images.size() > VertexLayout::k_maxLayers)
    {
        Print(LogWarning, "Only the first %d of %zu materials are kept.", VertexLayout::k_maxLayers, images.size());
        // ToLayerTag gives vertices of the dropped images tag 0, so no tag points past the last
        // slice.
        images.resize(VertexLayout::k_maxLayers);
    }
    const auto first = std::ranges::find_if(images, &Raster::Valid);
    if (first == images.end())
    {
        Print(LogInfo, "Image files not found, aborting");
        return {};
    }
    if (images.size() == 1)
        return *first;

    glm::ivec3 size(1);
    for (const Raster& image : images)
        size = glm::max(size, image.GetSize());
    // Rounds the width up to a multiple of 4, so 5 becomes 8 and 8 stays 8.
    size.x = (size.x + 3) / 4 * 4;

    Raster layers = Raster::ConstructEmpty(first->GetDataType(), {size.x, size.y, images.size()});
    for (size_t layer = 0; layer < images.size(); ++layer)
    {
        if (images[layer].Valid())
            layers.PlaceResized(ConvertLike(images[layer], *first), {0, 0, layer}, size);
    }
    Print(LogInfo, "material texture images combined");
    return layers;
}
} // namespace MeshFiles
