/*
 * Reads blocks out of an Olympus area and interleaves the chosen channels into one raster.
 * OpenFile replaces the area, the getters answer from it or with defaults if there is none, and
 * ReadBlock allocates the raster and has ReadChannel fill one component per channel. The mutex
 * covers ReadBlock alone, so OpenFile and SetIncludedChannels must not run alongside a read.
 */
#include "foundation/voxels/readers/olympus/olympusreader.h"

#include "foundation/voxels/readers/olympus/olympusarea.h"
#include "foundation/voxels/readers/readersupport.h"

#include <glm/common.hpp>

#include <algorithm>
#include <numeric>

using namespace Readers;

OlympusReader::OlympusReader() : OlympusReader(std::make_shared<OlympusLibrary>()) {}

// The session comes from the member, as the argument has been moved from by then. Members are
// destroyed in reverse order, so the area closes before the session ends, and the session ends
// before this reader lets go of the library.
OlympusReader::OlympusReader(std::shared_ptr<OlympusLibrary> library)
    : m_library(std::move(library)), m_session(m_library->StartSession())
{
}

// Defined here because unique_ptr needs the full OlympusArea to delete it, and the header only
// declares that class.
OlympusReader::~OlympusReader() = default;

void OlympusReader::OpenFile(const std::string& path)
{
    m_path = path;
    // Letting go of the earlier area first closes its file before the next one is opened.
    m_area.reset();
    m_area = LoggingFailure(path, [&] { return std::make_unique<OlympusArea>(*m_library, path); });
}

glm::ivec3 OlympusReader::GetSize() const
{
    return m_area ? glm::ivec3(m_area->GetImageSize(), m_area->GetPlaneCount()) : glm::ivec3(0);
}

int OlympusReader::GetFrameCount() const { return m_area ? m_area->GetFrameCount() : 1; }

ProjectIO::DataType OlympusReader::GetDataType() const
{
    // The first channel's depth decides the type for all. A depth other than 1, 2 or 4 bytes,
    // including the 0 of a file that does not say, gives FLOAT.
    const int depth = m_area ? m_area->GetChannels().front().depth : 0;
    return depth == 1   ? ProjectIO::UINT8
           : depth == 2 ? ProjectIO::UINT16
           : depth == 4 ? ProjectIO::UINT32
                        : ProjectIO::FLOAT;
}

ProjectIO::Channels OlympusReader::GetChannelsCount() const
{
    return static_cast<ProjectIO::Channels>(ListChannelsToRead().size());
}

std::vector<std::string> OlympusReader::GetChannelNames()
{
    std::vector<std::string> names;
    if (m_area)
        for (const OlympusArea::Channel& channel : m_area->GetChannels())
            names.push_back(channel.name);
    return names;
}

void OlympusReader::SetIncludedChannels(const std::vector<int>& channels) { m_includedChannels = channels; }

std::vector<int> OlympusReader::ListChannelsToRead() const
{
    // Sorting a copy puts components in the file's order: included channels {2, 0} are read as 0,
    // then 2. An empty list stands for all channels.
    std::vector<int> channels = m_includedChannels;
    std::ranges::sort(channels);
    if (channels.empty() && m_area)
    {
        channels.resize(m_area->GetChannels().size());
        std::iota(channels.begin(), channels.end(), 0);
    }
    return channels;
}

Raster OlympusReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (!m_area)
        return {};

    const std::scoped_lock lock(m_mutex);
    return LoggingFailure(m_path, [&] {
        const std::vector<int> channels = ListChannelsToRead();
        Raster block = Raster::ConstructEmpty(RasterType(GetDataType(), static_cast<int>(channels.size())), size);
        // Comparing the offset with its absolute value rejects a negative coordinate on any axis.
        // Reaching past the far end is allowed, and ReadChannel clips it.
        Require(block.Valid() && offset == glm::abs(offset), "The block lies outside the volume");
        for (size_t i = 0; i < channels.size(); ++i)
            ReadChannel(channels[i], offset, frame, block, i);
        return block;
    });
}

void OlympusReader::ReadChannel(int channel, glm::ivec3 offset, int frame, Raster& block, size_t component) const
{
    Require(channel >= 0 && channel < std::ssize(m_area->GetChannels()), "There is no such channel");
    // Clips the block to the volume: with an image width of 512, an offset of 480 and a block
    // width of 64, only 32 columns are read. If no planes remain, the loop over z does not run.
    const glm::ivec3 inside = glm::min(block.GetSize(), GetSize() - offset);
    if (inside.x <= 0 || inside.y <= 0)
        return;

    const size_t sampleBytes = block.GetBytesPerVoxel() / block.GetChannelCount();
    const size_t rowBytes = sampleBytes * inside.x;
    for (int z = 0; z < inside.z; ++z)
        for (const std::wstring& imageId : m_area->GetChannels()[channel].imageIds)
        {
            // The last wavelength is chosen; without a wavelength axis the count is 1, so the
            // index is 0.
            const auto axes = m_area->BuildFrameAxes(m_area->GetWavelengthCount() - 1, offset.z + z, frame);
            const std::vector<uint8_t> body =
                m_area->ReadImage(imageId, axes, {offset.x, offset.y, inside.x, inside.y});
            if (body.empty())
                continue;

            // Guards the row copies below. If the first channel has 2 bytes per sample and this
            // one has 1, a part of 100 by 10 gives 1000 bytes where 2000 are expected.
            Require(body.size() == rowBytes * inside.y,
                    "Images of several components or of mixed depth are not supported");
            // Source samples are packed, while the target steps by whole voxels. With three 16-bit
            // channels, component 1 starts 2 bytes into the voxel and advances 6 bytes each time.
            for (int y = 0; y < inside.y; ++y)
                CopySamples(&body[rowBytes * y], sampleBytes, block.GetScanLinePtr(y, z) + component * sampleBytes,
                            block.GetBytesPerVoxel(), sampleBytes, inside.x);
        }
}
