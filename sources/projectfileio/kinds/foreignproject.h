#pragma once

#include "projectfileio/kinds/cachedproject.h"

namespace ProjectIO
{
/// A project whose voxels stay in another program's files, which are only read. Its database lies beside them, and is
/// made by the first opening.
class ForeignProject : public CachedProject
{
protected:
    MainHeader GetHeader() const override { return m_header; }

    /// Ends the opening. Throws if the header is impossible or the database cannot be had.
    void Adopt(const MainHeader& header, glm::vec3 voxelSize, const std::string& voxelUnit);
    /// Stores the source's voxel size and unit, unless the project has a size of its own.
    void StoreVoxelSize();

private:
    MainHeader m_header;
    glm::vec3 m_sourceVoxelSize{0.0f};
    std::string m_sourceVoxelUnit;
};
} // namespace ProjectIO
