#pragma once

#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/ireader.h"
#include "projectfileio/project.h"

#include <optional>

/// A box of a project read back as a source: every frame, at full resolution, with the included channels or else all.
/// Without a project, or with a box outside it, the size is zero. Reads are thread-safe.
class ProjectBoxReader : public IReader
{
public:
#ifndef SWIG
    /// The box is in voxels from the project's corner; without one, the whole extent is served.
    explicit ProjectBoxReader(ProjectIO::Project project, std::optional<VoxelBox> box = std::nullopt);

    bool HasSupportOfConcurrentReads() const override { return true; }
#endif

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override { return m_box.IsEmpty() ? glm::ivec3(0) : m_box.GetSize(); }
    int GetFrameCount() const override { return m_project.GetFrameCount(); }
    ProjectIO::DataType GetDataType() const override { return m_project.GetDataType(); }
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return true; }
    glm::vec3 GetVoxelDimensions() override;
    std::string GetVoxelUnit() const override;

private:
    ProjectIO::Project m_project;
    VoxelBox m_box;
};
