#pragma once

#include "foundation/voxels/raster.h"
#include "platform/fs.h"

#include <glm/vec2.hpp>

class VoxelProject;
class qzApplication;

/// A volume alone on black, seen down its z axis with y up, and as large as fits the picture.
/// It changes settings for that, so they should not be persistent.
class Portrait
{
public:
    /// Opens the project past the library and the cards, which keep no trace of it. Throws if it does not open.
    Portrait(qzApplication& app, const fs::path& project, glm::ivec2 size);

    /// Returns when every block that the picture can show has arrived. Throws if one of them could not be read.
    void WaitForBlocks();
    /// Bottom row first.
    Raster Render();

    VoxelProject& GetVolume() { return *m_volume; }

private:
    void HideSurroundings();
    void FaceViewer();

    qzApplication& m_app;
    VoxelProject* m_volume;
    glm::ivec2 m_size;
};
