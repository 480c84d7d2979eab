/*
 * Checks that a header's geometry stays within the limits of records and index, and that a raster
 * matches it.
 */
#include "projectfileio/storage/mainheader.h"

#include "projectfileio/storage/index.h"
#include "projectfileio/storage/record.h"

#include <glm/glm.hpp>

#include <limits>

namespace ProjectIO
{
bool MainHeader::IsValid() const
{
    if (pyramidHeight < 0 || pyramidHeight > k_maxPyramidHeight || frameCount < 0)
        return false;

    // The height was checked first because it is the shift here. Height 3 allows an axis of
    // 268435455, so a block's size times two to the height still fits an `int32_t`.
    const glm::ivec3 longestAxis(std::numeric_limits<int32_t>::max() >> pyramidHeight);
    if (glm::any(glm::lessThan(blockSize, glm::ivec3(1))) || glm::any(glm::greaterThan(blockSize, longestAxis)))
        return false;

    const size_t blockBytes = GetBlockBytes();
    return blockBytes > 0 && blockBytes <= RecordHeader::k_maxPayloadSize &&
           GetNodeCount(pyramidHeight) * frameCount <= Index::k_maxTableSize;
}

bool MainHeader::Describes(const Raster& block) const
{
    return block.Valid() && block.GetData() && block.GetSize() == blockSize && block.GetDataType() == GetRasterType();
}
} // namespace ProjectIO
