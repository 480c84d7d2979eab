/*
 * Wraps readers in further readers, so that code which takes an IReader or DataProvider need not
 * know that its blocks are transformed. The base forwards questions about the data to the wrapped
 * source, and a subclass supplies ReadBlock and overrides just those answers that its transform
 * changes. Combiners hold several sources, of which the first serves as the base's. The functions
 * at the end are the way to build such chains from providers.
 */
#pragma once

#include "foundation/voxels/dataprovider.h"

/// A reader that transforms the blocks of another, which it shares. Extent, frames, type and display hints are the
/// source's; voxel size, unit, channel names and resolution levels are not passed on.
class Operator : public IReader
{
public:
    glm::ivec3 GetSize() const override { return m_source.GetSize(); }
    int GetFrameCount() const override { return m_source.GetFrameCount(); }
    // Right only while the transform keeps the voxel type; a subclass that changes it must
    // override this, as the converters do, or callers would misread its blocks. The same goes for
    // the channel count.
    ProjectIO::DataType GetDataType() const override { return m_source.GetDataType(); }
    ProjectIO::Channels GetChannelsCount() const override { return m_source.GetChannelsCount(); }
    bool HasSupportOfArbitraryReads() const override { return m_source.HasSupportOfArbitraryReads(); }
    std::string GetWindowString() const override { return m_source.GetWindowString(); }
    std::string GetContrastString() const override { return m_source.GetContrastString(); }
    IReader::OpticalModel GetDefaultOpticalModel() const override { return m_source.GetDefaultOpticalModel(); }
#ifndef SWIG
    // The operators here add only values fixed at construction, so they are as concurrent as their
    // source. A subclass whose ReadBlock changes its own state would need its own answer.
    bool HasSupportOfConcurrentReads() const override { return m_source.HasSupportOfConcurrentReads(); }
    std::vector<std::string> GetNotices() const override { return m_source.GetNotices(); }
    std::string GetRefusal() const override { return m_source.GetRefusal(); }
#endif

protected:
    explicit Operator(IReaderPtr source) : m_source(std::move(source)) {}

    DataProvider m_source;
};

using ReaderFilter = Operator;

/// The channels of several sources side by side, in the order given. More than four fail when a block is read.
class ChannelCombiner : public Operator
{
#ifndef SWIG
public:
    // The base would ask the first source alone, while a read involves all of them.
    bool HasSupportOfConcurrentReads() const override;
#endif

protected:
    // Needs at least one source, since the first is handed to the base.
    explicit ChannelCombiner(const std::vector<IReaderPtr>& sources);

    // Concrete combiners forward ReadBlock here and GetChannelsCount to SumOfChannels. Without the
    // second, they would report the first source's count for blocks that hold more channels.
    Raster ReadCombined(glm::ivec3 offset, glm::ivec3 size, int frame);
    ProjectIO::Channels SumOfChannels() const;

private:
    // Includes the first source, which the base holds as well.
    std::vector<DataProvider> m_sources;
};

// Both readers get the same offset, size and frame, while size and frame count are reported from
// `a` alone, so `b` must be able to serve any block that lies within `a`.
class ChannelCombiner2 : public ChannelCombiner
{
public:
    ChannelCombiner2(IReaderPtr a, IReaderPtr b) : ChannelCombiner({a, b}) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override
    {
        return ReadCombined(offset, size, frame);
    }
    ProjectIO::Channels GetChannelsCount() const override { return SumOfChannels(); }
};

// Sources may have several channels each: with 1, 1 and 2 of them, channel 0 comes from `a`, 1
// from `b`, and 2 and 3 from `c`.
class ChannelCombiner3 : public ChannelCombiner
{
public:
    ChannelCombiner3(IReaderPtr a, IReaderPtr b, IReaderPtr c) : ChannelCombiner({a, b, c}) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override
    {
        return ReadCombined(offset, size, frame);
    }
    ProjectIO::Channels GetChannelsCount() const override { return SumOfChannels(); }
};

// Four single-channel sources just reach the limit of four; one with more channels passes it,
// which shows at the first read and not at construction.
class ChannelCombiner4 : public ChannelCombiner
{
public:
    ChannelCombiner4(IReaderPtr a, IReaderPtr b, IReaderPtr c, IReaderPtr d) : ChannelCombiner({a, b, c, d}) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override
    {
        return ReadCombined(offset, size, frame);
    }
    ProjectIO::Channels GetChannelsCount() const override { return SumOfChannels(); }
};

// Changes the reported type together with the blocks, so that a caller who sizes its buffers by
// GetDataType agrees with what ReadBlock returns. The other two converters work alike.
class ConvertorTo8Bit : public Operator
{
public:
    explicit ConvertorTo8Bit(IReaderPtr source) : Operator(std::move(source)) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    ProjectIO::DataType GetDataType() const override { return ProjectIO::UINT8; }
};

class ConverterTo16Bit : public Operator
{
public:
    explicit ConverterTo16Bit(IReaderPtr source) : Operator(std::move(source)) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    ProjectIO::DataType GetDataType() const override { return ProjectIO::UINT16; }
};

class ConverterToFloat : public Operator
{
public:
    explicit ConverterToFloat(IReaderPtr source) : Operator(std::move(source)) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    ProjectIO::DataType GetDataType() const override { return ProjectIO::FLOAT; }
};

// Reports one channel however many the source has. The index refers to the source's channels and
// stays fixed for the reader's life.
class ChannelExtracter : public Operator
{
public:
    ChannelExtracter(IReaderPtr source, int channel) : Operator(std::move(source)), m_channel(channel) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    ProjectIO::Channels GetChannelsCount() const override { return ProjectIO::SingleChannel; }

private:
    int m_channel;
};

class ColorInverse : public Operator
{
public:
    explicit ColorInverse(IReaderPtr source) : Operator(std::move(source)) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
};

// Leaves the reported type as the source's: over a UINT8 source it still answers UINT8, whatever
// the multiplier and addend.
class LinearTransform : public Operator
{
public:
    LinearTransform(IReaderPtr source, float multiplier, float addend)
        : Operator(std::move(source)), m_multiplier(multiplier), m_addend(addend)
    {
    }

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;

private:
    float m_multiplier;
    float m_addend;
};

// Calls nest from the inside out: ExtractChannel(ConvertTo8Bit(p), 1) converts a block with all
// its channels and then takes one of them.
DataProvider Combine2(DataProvider a, DataProvider b);
DataProvider Combine3(DataProvider a, DataProvider b, DataProvider c);
DataProvider Combine4(DataProvider a, DataProvider b, DataProvider c, DataProvider d);
DataProvider ExtractChannel(DataProvider source, int channel);
DataProvider Invert(DataProvider source);
DataProvider ConvertTo8Bit(DataProvider source);
DataProvider ConvertTo16Bit(DataProvider source);
DataProvider ConvertToFloat(DataProvider source);
DataProvider ApplyTransform(DataProvider source, float multiplier, float addend);
