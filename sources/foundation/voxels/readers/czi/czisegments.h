#pragma once

#include "platform/randomaccessfile.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

/// The segments that a CZI file is made of. Whatever is missing or damaged throws.
namespace Czi
{
/// A box of pixels of one channel and frame, as the directory lists it.
struct SubBlock
{
    uint64_t position = 0;
    int32_t pixelType = 0;
    uint32_t dimensionCount = 0;
    bool isCompressed = false;
    /// Stored at a lower resolution, as a part of a pyramid.
    bool isReduced = false;
    glm::ivec3 start{0};
    glm::ivec3 size{1};
    int channel = 0;
    int frame = 0;
    /// Its indices among the views, phases, illuminations and rotations, where the file has such.
    std::vector<int> variant;
};

struct Contents
{
    std::vector<uint8_t> metadataXml;
    std::vector<SubBlock> subBlocks;
};

Contents ReadContents(const Platform::RandomAccessFile& file);

struct PixelRange
{
    uint64_t position;
    uint64_t size;
};

PixelRange LocatePixels(const Platform::RandomAccessFile& file, const SubBlock& block);
} // namespace Czi
