/*
 * Reads captures through ISlideBookFile and presents them as volumes with interleaved 16-bit
 * channels. OpenFile obtains the file from the opener, SetSelectedVolume chooses a capture and
 * prepares its display strings, and ReadBlock copies planes of that capture. The size, frame and
 * channel queries go through HasCapture, so with no file or an index out of range they answer zero
 * and do not touch the null pointer.
 */
#include "foundation/voxels/readers/slidebook/iiireader.h"

#include "foundation/voxels/readers/readersupport.h"
#include "foundation/voxels/readers/slidebook/slidebookfile.h"
#include "zrframework/zrstrings.h"

using namespace Readers;

namespace
{
// Calls the operation twice: with a null buffer for the length, then with a buffer of that length
// to fill. The text is cut at the first null character, so it comes out the same whether or not
// the length counts a terminator.
template <class Operation, class... Indices>
std::string FetchText(const ISlideBookFile& file, Operation operation, Indices... indices)
{
    std::string buffer((file.*operation)(nullptr, indices...), '\0');
    (file.*operation)(buffer.data(), indices...);
    return buffer.substr(0, buffer.find('\0'));
}
} // namespace

IIIReader::IIIReader() : IIIReader(III_NewSBReadFile) {}

void IIIReader::OpenFile(const std::string& path)
{
    m_path = path;
    // The previous file is let go before the new one is opened, so a failed open leaves the reader
    // without a file and GetVolumeCount at 0.
    m_readFile.reset();
    std::unique_ptr<ISlideBookFile> file = m_opener(path);
    // A null file gets no message here, as III_NewSBReadFile logs its own. It must also not reach
    // reset, because a shared_ptr given a deleter runs it even for a null pointer. The deleter
    // wraps the file in a unique_ptr again, so that it is closed first and then destroyed.
    if (file && !file->IsOpen())
        Print(LogError, "Cannot read %s: the SlideBook library cannot open it", path.c_str());
    else if (file)
        m_readFile.reset(file.release(), [](ISlideBookFile* last) { std::unique_ptr<ISlideBookFile>(last)->Close(); });
}

Raster IIIReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    const glm::ivec3 extent = GetSize();
    const int channelCount = GetChannelsCount();
    Raster block = LoggingFailure(m_path, [&] {
        // Only the z range of the request counts; x and y are widened to the whole plane. With no
        // capture the extent is zero, so RequireInside throws and the caller gets an empty raster
        // and a log line.
        const glm::ivec3 planes(extent.x, extent.y, size.z);
        RequireInside({0, 0, offset.z}, planes, extent, frame, GetFrameCount());
        // ReadPlane takes z as 16 bits, and a larger index would wrap to another plane. Six planes
        // from 65530 end at 65535 and pass; seven do not.
        Require(offset.z + size.z - 1 <= UINT16_MAX, "The library cannot reach that plane");
        return Raster::ConstructUninitialized(RasterType(GetDataType(), channelCount), planes);
    });
    // Failures up to here have been logged. The Require in the loop below is outside
    // LoggingFailure, so its exception reaches the caller.
    if (!block.Valid())
        return {};

    const int position = m_readFile->GetPositionCount(m_selectedVolume) - 1;
    std::vector<uint16_t> plane(static_cast<size_t>(extent.x) * extent.y);
    for (int channel = 0; channel < channelCount; ++channel)
        for (int z = 0; z < size.z; ++z)
        {
            Require(m_readFile->ReadPlane(plane.data(), m_selectedVolume, position, frame,
                                          static_cast<uint16_t>(offset.z + z), channel),
                    "ReadImagePlaneBuf unexpectedly failed.");
            const uint16_t* sample = plane.data();
            for (int y = 0; y < extent.y; ++y)
            {
                // The library delivers one channel at a time, and the samples are spread out to
                // interleave them. With three channels, channel 1 of x = 2 lands at index 2 * 3 +
                // 1 = 7 of the row.
                uint16_t* row = block.Row<uint16_t>(y, z) + channel;
                for (int x = 0; x < extent.x; ++x)
                    row[x * channelCount] = *sample++;
            }
        }
    return block;
}

// Does no check of its own: the file must be open and the capture below GetVolumeCount.
glm::ivec3 IIIReader::GetCaptureSize(int capture) const
{
    return {m_readFile->GetWidth(capture), m_readFile->GetHeight(capture), m_readFile->GetPlaneCount(capture)};
}

glm::ivec3 IIIReader::GetSize() const { return HasCapture() ? GetCaptureSize(m_selectedVolume) : glm::ivec3(0); }

int IIIReader::GetFrameCount() const { return HasCapture() ? m_readFile->GetFrameCount(m_selectedVolume) : 0; }

glm::vec3 IIIReader::GetVoxelDimensions()
{
    glm::vec3 size(0);
    if (HasCapture())
        m_readFile->GetVoxelSize(m_selectedVolume, size.x, size.y, size.z);
    return size;
}

// The zero without a capture also keeps the loops over channels from reaching a null file.
ProjectIO::Channels IIIReader::GetChannelsCount() const
{
    return static_cast<ProjectIO::Channels>(HasCapture() ? m_readFile->GetChannelCount(m_selectedVolume) : 0);
}

std::vector<std::string> IIIReader::GetChannelNames()
{
    std::vector<std::string> names;
    for (int channel = 0; channel < GetChannelsCount(); ++channel)
        names.push_back(FetchText(*m_readFile, &ISlideBookFile::GetChannelName, m_selectedVolume, channel));
    return names;
}

int IIIReader::GetVolumeCount() const { return m_readFile ? m_readFile->GetCaptureCount() : 0; }

std::vector<IReader::VolumeInfo> IIIReader::GetVolumeInfo() const
{
    std::vector<VolumeInfo> volumes;
    for (int capture = 0; capture < GetVolumeCount(); ++capture)
    {
        const glm::ivec3 size = GetCaptureSize(capture);
        volumes.push_back({FetchText(*m_readFile, &ISlideBookFile::GetCaptureName, capture),
                           FetchText(*m_readFile, &ISlideBookFile::GetCaptureComments, capture),
                           FetchText(*m_readFile, &ISlideBookFile::GetCaptureDate, capture),
                           std::to_string(m_readFile->GetChannelCount(capture)),
                           ZR::Format("%d x %d x %d", size.x, size.y, size.z)});
    }
    return volumes;
}

void IIIReader::SetSelectedVolume(int index)
{
    constexpr float toFraction = 1.0f / UINT16_MAX;
    // Set before the loop, because GetChannelsCount looks at the selected capture. The strings are
    // cleared first, so an index out of range leaves both empty.
    m_selectedVolume = index;
    m_windowString.clear();
    m_contrastString.clear();
    for (int channel = 0; channel < GetChannelsCount(); ++channel)
    {
        const std::string separator = channel > 0 ? " " : "";
        // Each channel adds two numbers, so two channels give four. A low of 0 and a high of 65535
        // become about -4 and 0.
        m_windowString += separator + FormatWindow(m_readFile->GetDisplayLow(index, channel) * toFraction,
                                                   m_readFile->GetDisplayHigh(index, channel) * toFraction);
        m_contrastString += separator + ZR::Format("%f", m_readFile->GetDisplayGamma(index, channel));
    }
}
