/*
 * Applies each transform lazily: a ReadBlock call reads the same block from the source and returns
 * it transformed, and no operator keeps a block between calls. The functions at the end unwrap
 * each provider to its reader, put an operator around it and return that as a new provider, so
 * transforms can be stacked by passing one result to the next call.
 */
#include "foundation/voxels/imageprocessing/filters/readerfilters.h"

#include <algorithm>

// The first source also becomes the base's, and so answers for size, frame count and type. The
// list must therefore not be empty.
ChannelCombiner::ChannelCombiner(const std::vector<IReaderPtr>& sources)
    : Operator(sources.front()), m_sources(sources.begin(), sources.end())
{
}

Raster ChannelCombiner::ReadCombined(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    std::vector<Raster> blocks(m_sources.size());
    // The test comes before the decrement, so the unsigned index ends after 0 without wrapping
    // into the loop. Sources are read last to first, but each block lands at its source's index,
    // which keeps the channel order.
    for (size_t i = blocks.size(); i-- > 0;)
        blocks[i] = m_sources[i].ReadBlock(offset, size, frame);
    return Raster::Combine(blocks);
}

ProjectIO::Channels ChannelCombiner::SumOfChannels() const
{
    int sum = 0;
    for (const DataProvider& source : m_sources)
        sum += source.GetChannelsCount();
    // Uses the enum as a plain number: sources of 3 and 1 channels give 4.
    return static_cast<ProjectIO::Channels>(sum);
}

bool ChannelCombiner::HasSupportOfConcurrentReads() const
{
    // A combined read goes to every source, so a single one without concurrent reads rules them
    // out for the whole.
    return std::ranges::all_of(m_sources, &DataProvider::HasSupportOfConcurrentReads);
}

Raster ConvertorTo8Bit::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return m_source.ReadBlock(offset, size, frame).ConvertTo8Bit();
}

Raster ConverterTo16Bit::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return m_source.ReadBlock(offset, size, frame).ConvertTo16Bit();
}

Raster ConverterToFloat::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return m_source.ReadBlock(offset, size, frame).ConvertToFloat();
}

Raster ChannelExtracter::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    // The source delivers all its channels first; the one wanted is picked out afterwards.
    return m_source.ReadBlock(offset, size, frame).ExtractChannel(m_channel);
}

Raster ColorInverse::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return m_source.ReadBlock(offset, size, frame).Inverse();
}

Raster LinearTransform::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return m_source.ReadBlock(offset, size, frame).LinearTransform(m_multiplier, m_addend);
}

DataProvider Combine2(DataProvider a, DataProvider b)
{
    // Takes the readers out of the providers, so the combiner shares them with the caller's
    // providers instead of stacking provider on provider.
    return DataProvider(std::make_shared<ChannelCombiner2>(a.GetReader(), b.GetReader()));
}

DataProvider Combine3(DataProvider a, DataProvider b, DataProvider c)
{
    return DataProvider(std::make_shared<ChannelCombiner3>(a.GetReader(), b.GetReader(), c.GetReader()));
}

DataProvider Combine4(DataProvider a, DataProvider b, DataProvider c, DataProvider d)
{
    return DataProvider(std::make_shared<ChannelCombiner4>(a.GetReader(), b.GetReader(), c.GetReader(), d.GetReader()));
}

DataProvider ExtractChannel(DataProvider source, int channel)
{
    return DataProvider(std::make_shared<ChannelExtracter>(source.GetReader(), channel));
}

DataProvider Invert(DataProvider source) { return DataProvider(std::make_shared<ColorInverse>(source.GetReader())); }

DataProvider ConvertTo8Bit(DataProvider source)
{
    return DataProvider(std::make_shared<ConvertorTo8Bit>(source.GetReader()));
}

DataProvider ConvertTo16Bit(DataProvider source)
{
    return DataProvider(std::make_shared<ConverterTo16Bit>(source.GetReader()));
}

DataProvider ConvertToFloat(DataProvider source)
{
    return DataProvider(std::make_shared<ConverterToFloat>(source.GetReader()));
}

DataProvider ApplyTransform(DataProvider source, float multiplier, float addend)
{
    return DataProvider(std::make_shared<LinearTransform>(source.GetReader(), multiplier, addend));
}
