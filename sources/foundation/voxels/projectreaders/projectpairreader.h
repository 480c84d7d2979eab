#pragma once

#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/ireader.h"
#include "projectfileio/project.h"

/// Two projects read as one volume, on the first one's grid and in its data type, sampled nearest.
///
/// Normally the volume is the first project's extent and the second's channels are appended, up to four in all. In
/// stitch mode it covers both projects and takes the larger value of each channel. Without both projects the size is
/// zero. Reads are thread-safe.
class ProjectPairReader : public IReader
{
public:
#ifndef SWIG
    /// The matrix maps the second project's voxels to the first's, both counted from the corner.
    ProjectPairReader(ProjectIO::Project first, ProjectIO::Project second, const glm::mat4& secondToFirst);

    bool HasSupportOfConcurrentReads() const override { return true; }
#endif

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override { return m_first.GetDataType(); }
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return true; }
    glm::vec3 GetVoxelDimensions() override;
    std::string GetVoxelUnit() const override;

    /// Voxels of the volume per voxel of the first project, on each axis. A value that is not positive is ignored.
    float GetSampleMagnitude() const override { return m_magnitude; }
    void SetSampleMagnitude(float magnitude) override;
    void SetStitchMode(bool stitch) override { m_isStitching = stitch; }

private:
    bool IsOpen() const;
    /// In the first project's voxels.
    VoxelBox GetBounds() const;

    ProjectIO::Project m_first;
    ProjectIO::Project m_second;
    glm::dmat4 m_secondToFirst;
    float m_magnitude = 1;
    bool m_isStitching = false;
};
