/*
 * Parses a PVR file from memory and uploads its images to OpenGL. Read obtains the bytes, and Load
 * takes them through ReadHeader, GetEncoding and FindImages before it changes the texture.
 * Problems that rule the file out are thrown as runtime_error and end as one warning in Read,
 * while a failed QZCHECK only logs and lets reading go on. Needs a current OpenGL context.
 */
#include "zrframework/zrtexture/zrpvrreader.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"
#include "zrframework/zrverify.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace ZR
{
namespace
{
constexpr uint32_t k_version = 0x03525650;
constexpr uint32_t k_cubeFaces = 6;
constexpr uint32_t k_dxt1 = 7;
constexpr uint32_t k_dxt5 = 11;

// Read from the file in one piece, so the order and width of the fields must match the format:
// thirteen 32-bit values, 52 bytes without padding. Height comes before width.
struct Header
{
    uint32_t version, flags, formatLow, formatHigh, colourSpace, channelType;
    uint32_t height, width, depth, numSurfaces, numFaces, mipCount, metadataSize;
};

/// Pixels are stored in square blocks, which are single pixels unless compressed.
struct Encoding
{
    uint32_t blockSide;
    uint32_t blockBytes;
    GLenum linearFormat;
    GLenum sRGBFormat;
};

constexpr Encoding k_rgbaEncoding{1, 4, GL_RGBA8, GL_SRGB8_ALPHA8};
constexpr Encoding k_dxt1Encoding{4, 8, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT};
constexpr Encoding k_dxt5Encoding{4, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT};

struct Image
{
    GLenum target;
    GLint level;
    GLsizei width, height;
    std::span<const uint8_t> bytes;
};

Header ReadHeader(ByteReader& reader)
{
    Header header = reader.Read<Header>();
    if (header.version != k_version)
        throw std::runtime_error("It is not a PVR version 3 file");

    QZCHECK(header.flags == 0 || header.flags == 2, "The PVR texture has flags %u, which are not read", header.flags);
    QZCHECK(header.depth == 1, "The PVR texture is %u deep; only its first plane is read", header.depth);
    QZCHECK(header.colourSpace == 1 || header.colourSpace == 0, "The PVR texture's colour space %u is not known",
            header.colourSpace);
    QZCHECK(header.channelType == 0, "The PVR texture's channel type %u is read as bytes", header.channelType);
    QZCHECK(header.numSurfaces == 1, "The PVR texture holds %u surfaces; only the first is read", header.numSurfaces);
    // Six faces are accepted only if they are square, as OpenGL demands of cube maps.
    if (header.numFaces != 1 && (header.numFaces != k_cubeFaces || header.width != header.height))
        throw std::runtime_error("It is neither a picture nor a cube map");

    GLint largest = 0;
    glGetIntegerv(header.numFaces == k_cubeFaces ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE, &largest);
    const uint32_t longSide = std::max(header.width, header.height);
    // Besides sparing the driver, this keeps zero sizes away from the level count and bounds the
    // byte counts worked out later.
    if (header.width == 0 || header.height == 0 || longSide > uint32_t(largest))
        throw std::runtime_error("Its size is not one that the driver takes");

    // A count of 0 becomes 1, and one beyond the full chain is cut: 256 x 64 allows bit_width(256)
    // = 9 levels, from 256 down to 1. A texture one pixel wide keeps just its first level,
    // whatever its height.
    header.mipCount = header.width == 1 ? 1 : std::clamp<uint32_t>(header.mipCount, 1, std::bit_width(longSide));
    reader.Skip(header.metadataSize);
    return header;
}

const Encoding& GetEncoding(const Header& header)
{
    // A high half of zero means that the low half is the number of a compressed format; anything
    // else is taken as four bytes per pixel.
    if (header.formatHigh != 0)
        return k_rgbaEncoding;
    if (header.formatLow == k_dxt1)
        return k_dxt1Encoding;
    if (header.formatLow == k_dxt5)
        return k_dxt5Encoding;
    throw std::runtime_error("Its compression is not supported");
}

// Cuts the rest of the file into images without uploading any, so that a file that ends early is
// noticed before the texture changes. The images refer to the file's bytes, which must outlive
// them.
std::vector<Image> FindImages(ByteReader& reader, const Header& header, const Encoding& encoding)
{
    // Rounds up, since a partly covered block is stored whole: with blocks of 4, 5 pixels take (5
    // + 3) / 4 = 2 blocks and 1 pixel takes 1.
    const auto blocks = [&](uint64_t pixels) { return (pixels + encoding.blockSide - 1) / encoding.blockSide; };
    const GLenum firstTarget = header.numFaces == k_cubeFaces ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;

    std::vector<Image> images;
    for (GLint level = 0; level < GLint(header.mipCount); ++level)
    {
        const GLsizei width = std::max(1u, header.width >> level);
        const GLsizei height = std::max(1u, header.height >> level);
        // A 10 x 6 level in DXT1 has 3 * 2 blocks of 8 bytes, 48 in all. The product is 64 bits
        // wide.
        const uint64_t byteCount = blocks(width) * blocks(height) * encoding.blockBytes;
        // The file stores all faces of one level before the next level. OpenGL numbers the face
        // targets consecutively, so adding the face index gives the target.
        for (uint32_t face = 0; face < header.numFaces; ++face)
            images.push_back({firstTarget + face, level, width, height, reader.ReadBytes(byteCount)});
    }
    return images;
}

void Upload(const Image& image, const Encoding& encoding, bool sRGB)
{
    const GLenum format = sRGB ? encoding.sRGBFormat : encoding.linearFormat;
    if (encoding.blockSide > 1)
        glCompressedTexImage2D(image.target, image.level, format, image.width, image.height, 0,
                               GLsizei(image.bytes.size()), image.bytes.data());
    else
        glTexImage2D(image.target, image.level, format, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.bytes.data());
}

void SetSampling(const Texture& texture)
{
    // A cube map leaves here, so the mipmap filter below is set for 2-D textures alone.
    if (texture.m_cubeMap)
        return SetTextureSampling(GL_TEXTURE_CUBE_MAP, GL_LINEAR);

    SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR, GL_REPEAT);
    if (texture.m_mipCount > 1)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // A chain that stops short of one pixel would otherwise sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.m_mipCount - 1);
    }
}

/// Throws before touching the texture.
void Load(Texture& texture, std::string_view bytes, bool sRGB)
{
    ByteReader reader(bytes.data(), bytes.size());
    const Header header = ReadHeader(reader);
    const Encoding& encoding = GetEncoding(header);
    const std::vector<Image> images = FindImages(reader, header, encoding);

    texture.m_width = int(header.width);
    texture.m_height = int(header.height);
    texture.m_mipCount = int(header.mipCount);
    // Has to be set before Bind, which chooses the target by it; SetSampling later relies on it
    // and on the mipmap count.
    texture.m_cubeMap = header.numFaces == k_cubeFaces;
    texture.m_pixelFormat = uint64_t(header.formatHigh) << 32 | header.formatLow;
    texture.m_colorSpace = header.colourSpace;

    texture.Bind(0);
    for (const Image& image : images)
        Upload(image, encoding, sRGB);
    SetSampling(texture);
    texture.Unbind();
}
} // namespace

void PVRReader::Read(Texture& texture, FileHandle file, bool sRGB)
{
    if (!file.Valid())
        return;

    // Declared out here because `bytes` may point into it until Load has finished.
    std::string copy;
    std::string_view bytes = file.GetView();
    file.Seek(0);
    // An empty view falls back to reading the whole file, which is why the position was reset to
    // the start.
    if (bytes.empty() && file.ReadAll(copy))
        bytes = copy;

    try
    {
        Load(texture, bytes, sRGB);
    }
    catch (const std::runtime_error& error)
    {
        QZWARNING("Error reading texture\n%s: %s", file.GetPath().string().c_str(), error.what());
    }
}
} // namespace ZR
