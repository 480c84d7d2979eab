#pragma once

namespace ZR
{
class FileHandle;
class Texture;

/// Reads PVR version 3 files: 2-D textures and cube maps of 8-bit RGBA, DXT1 or DXT5, with their mipmaps.
class PVRReader
{
public:
    /// Uploads the file's images as they are stored, first row at v = 0. A file that is unsupported or cut short is
    /// logged and leaves the texture without storage.
    static void Read(Texture& texture, FileHandle file, bool sRGB);
};
} // namespace ZR
