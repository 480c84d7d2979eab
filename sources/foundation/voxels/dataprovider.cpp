#include "foundation/voxels/dataprovider.h"

#include "foundation/voxels/emptyreader.h"

namespace
{
/// What a provider without a reader answers with.
class NoSource : public EmptyReader
{
public:
    // An empty raster, unlike the zeros of the base class.
    Raster ReadBlock(glm::ivec3, glm::ivec3, int) override { return {}; }
    void SetIncludedChannels(const std::vector<int>&) override {}
};
} // namespace

IReader& DataProvider::Source() const
{
    // One instance serves all providers without a reader.
    static NoSource s_noSource;
    return m_reader ? *m_reader : s_noSource;
}

Raster DataProvider::ReadBlockAtResolution(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel)
{
    return Source().ReadBlock(offset, size, frame, resolutionLevel);
}

glm::vec3 DataProvider::GetVoxelDimensions() const { return Source().GetVoxelDimensions(); }

DataProvider DataProvider::WithNotices(std::vector<std::string> notices) const
{
    // The copy shares the reader; only its list of notices grows.
    DataProvider copy(*this);
    copy.m_notices.insert(copy.m_notices.end(), notices.begin(), notices.end());
    return copy;
}

std::vector<std::string> DataProvider::GetNotices() const
{
    std::vector<std::string> notices = m_notices;
    const std::vector<std::string> ofSource = Source().GetNotices();
    notices.insert(notices.end(), ofSource.begin(), ofSource.end());
    return notices;
}
