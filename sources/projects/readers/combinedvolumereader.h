#pragma once

#include "foundation/voxels/dataprovider.h"
#include "foundation/voxels/projectreaders/projectpairreader.h"

class Core;

/// The loaded and the attached project as one volume, placed as they stand when the reader is made. Make it on the
/// frame thread; it then needs neither the `Core` nor the scene. Without both projects its size is zero.
class CombinedVolumeReader : public ProjectPairReader
{
public:
    CombinedVolumeReader(Core* core);

#ifdef SWIG
    // Inherited, but the bindings make entry points only for what a class declares itself.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override;
    float GetSampleMagnitude() const override;
    void SetSampleMagnitude(float magnitude) override;
    void SetStitchMode(bool stitch) override;
#endif
};

DataProvider GetCombinedDataProvider(Core* core);
