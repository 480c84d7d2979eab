#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"

#include <array>

class Raster;
class VolumeTexture;

namespace ZR
{
class Program;
}

/// What the mask pass of one block is to do. Boxes are in fractions of the volume.
struct MaskPassSettings
{
    /// The voxels of the region within the raster, lowest x, y, z then highest; -1 on a side the region does not cut.
    std::array<int, 6> voxelRange{-1, -1, -1, -1, -1, -1};
    MeshBox region;
    /// Of the raster, its padding included.
    MeshBox block;
    int channel = 0;
    int bytesPerChannel = 1;
    /// 16-bit labels rather than an 8-bit mask.
    bool splitByID = false;
    /// The voxel values are the labels.
    bool cullOnly = false;
    /// `mask` is the block's own grid of the mask octree, rather than the dense mask of the region.
    bool isBlockMask = false;
};

/// Turns a padded block into what marching cubes reads, on the graphics card, with the mask program "shaders/Mask.cs"
/// whose threshold and display uniforms the caller has set. Afterwards the raster holds 16-bit labels, or its voxels
/// with the byte of the channel non-zero inside. Frame thread only; the raster must be no one else's.
void RunMarchingCubesMaskPass(Raster& raster, const ZR::Program& program, const VolumeTexture& mask,
                              const MaskPassSettings& settings);
