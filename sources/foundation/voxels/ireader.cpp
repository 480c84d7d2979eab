/*
 * Supplies the defaults of a source of volume data: voxels of size one, numbered channel names,
 * and a logged refusal for sampling and stitching. Raster type and byte counts are derived from
 * the subclass's own data type and channel count. Beside the class, one string per thread carries
 * the reason of a failed read from the reader to whoever asked for the block.
 */
#include "foundation/voxels/ireader.h"

#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <utility>

namespace
{
// Being thread-local, a failure must be taken on the thread that read; a second one told before
// that replaces the first.
thread_local std::string t_readFailure;
} // namespace

void TellReadFailure(std::string failure) { t_readFailure = std::move(failure); }

std::string TakeReadFailure() { return std::exchange(t_readFailure, {}); }

Raster IReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame, int) { return ReadBlock(offset, size, frame); }

glm::vec3 IReader::GetVoxelDimensions() { return glm::vec3(1); }

glm::vec3 IReader::GetVoxelDimensions(std::string) { return glm::vec3(0); }

Raster::DataType IReader::GetRasterType() const
{
    return ProjectIO::DataTypeAndChannelToRasterType(GetDataType(), GetChannelsCount());
}

size_t IReader::GetBytesPerVoxel() const { return Raster::GetBytesPerVoxel(GetRasterType()); }

size_t IReader::GetDataSizeForBlock(glm::ivec3 size) const
{
    // Rows are counted in multiples of four voxels: a width of 5 counts as 8, and 8 stays 8.
    const size_t width = (static_cast<size_t>(size.x) + 3) & ~size_t{3};
    return GetBytesPerVoxel() * width * size.y * size.z;
}

float IReader::GetSampleMagnitude() const
{
    QZCHECK(false, "Sampling not supported for this reader.");
    return 0;
}

void IReader::SetSampleMagnitude(float) { QZCHECK(false, "Sampling not supported for this reader."); }

void IReader::SetStitchMode(bool) { QZCHECK(false, "Stitch mode is not supported for this reader."); }

std::vector<std::string> IReader::GetChannelNames() { return NumberedChannelNames(GetChannelsCount()); }

std::vector<std::string> IReader::NumberedChannelNames(int count)
{
    std::vector<std::string> names;
    for (int number = 1; number <= count; ++number)
        names.push_back("Channel " + std::to_string(number));
    return names;
}

namespace
{
/// "channel 2 is" or "channels 2 to 7 are", of channels counted from 1.
std::string DescribeChannelRange(int first, int last)
{
    return first == last ? ZR::Format("channel %d is", first) : ZR::Format("channels %d to %d are", first, last);
}
} // namespace

std::string IReader::DescribeDroppedChannels(const std::string& source, int count, int kept)
{
    // A count of 7 with 4 kept ends in "channels 1 to 4 are kept and channels 5 to 7 are dropped".
    // The count must exceed `kept`, or the second range runs backwards.
    return ZR::Format("%s has %d channels, more than a project holds: %s kept and %s dropped", source.c_str(), count,
                      DescribeChannelRange(1, kept).c_str(), DescribeChannelRange(kept + 1, count).c_str());
}

std::string IReader::DescribeDroppedColourChannels(const std::string& source, int count)
{
    return ZR::Format("%s has %d colour channels, more than a project holds: the red, green and blue of channel 1 are "
                      "kept and %s dropped",
                      source.c_str(), count, DescribeChannelRange(2, count).c_str());
}

bool IReader::IsWholePlane(glm::ivec3 offset, glm::ivec3 size) const
{
    const glm::ivec3 extent = GetSize();
    return offset.x == 0 && offset.y == 0 && size == glm::ivec3(extent.x, extent.y, 1);
}
