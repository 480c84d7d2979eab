#pragma once

#include "foundation/voxels/dataprovider.h"
#include "foundation/voxels/projectreaders/projectboxreader.h"

class Core;
class VoxelProject;

/// The loaded project as a source, for making a new project of some of its channels. Make it on the frame thread; it
/// then needs neither the `Core` nor the scene. Without a project its size is zero.
class ProjectExtractorReader : public ProjectBoxReader
{
public:
    ProjectExtractorReader(Core* core);

    /// Gives the extracted project's channel i the look of the source's `channels[i]`: its colour in the preset, and
    /// its thresholds, window, contrast and brightness in the current render.
    static void CopyColorsToROIProject(VoxelProject* source, ProjectIO::Project target, int shaderPreset,
                                       const std::vector<int>& channels);

#ifdef SWIG
    // Inherited, but the bindings make entry points only for what a class declares itself.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override;
    void SetIncludedChannels(const std::vector<int>& channels) override;
#endif
};

DataProvider GetProjectExtractorDataProvider(Core* core);
