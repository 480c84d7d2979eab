#pragma once

#include "foundation/meshset/marchingcubes/meshassembly.h"
#include "foundation/voxels/raster.h"

#include <functional>

/// Masks in main memory, and marching cubes run over them block by block as the mesh manager does, without the
/// graphics card.
namespace MaskVolumes
{
/// An 8-bit mask of `size`, 255 where `isInside` says so.
inline Raster Make(glm::ivec3 size, const std::function<bool(glm::ivec3)>& isInside)
{
    Raster mask = Raster::ConstructEmpty(Raster::R8, size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                mask.Row<uint8_t>(y, z)[x] = isInside({x, y, z}) ? 255 : 0;
    return mask;
}

inline Raster Ball(glm::ivec3 size, glm::vec3 centre, float radius)
{
    return Make(size, [=](glm::ivec3 voxel) { return glm::distance(glm::vec3(voxel) + 0.5f, centre) < radius; });
}

/// Extracts block `k` of `blocksPerAxis` cubed, padded by the first voxels of its upper neighbours. Any thread.
inline void ExtractBlock(const Raster& mask, int blocksPerAxis, int k, MarchingCubesResults& results)
{
    const glm::ivec3 size = mask.GetSize();
    const glm::ivec3 blockSize = size / blocksPerAxis;
    const glm::ivec3 block(k % blocksPerAxis, k / blocksPerAxis % blocksPerAxis, k / blocksPerAxis / blocksPerAxis);
    const glm::ivec3 origin = block * blockSize;
    Raster padded = Raster::ConstructEmpty(Raster::R8, blockSize + 1);
    padded.Place(mask.Crop(origin, glm::min(blockSize + 1, size - origin)), glm::ivec3(0));
    MarchingCubes::ExtractMaskBlock(padded, {glm::ivec3(0), blockSize}, origin, size, results, 0);
}

/// Fills `results` from all blocks.
inline void Extract(const Raster& mask, int blocksPerAxis, MarchingCubesResults& results)
{
    results.Reset(false);
    for (int k = 0; k < blocksPerAxis * blocksPerAxis * blocksPerAxis; ++k)
        ExtractBlock(mask, blocksPerAxis, k, results);
}

inline std::shared_ptr<MarchingCubesMesh> Mesh(const Raster& mask, int blocksPerAxis, bool simplify = false,
                                               bool withComponents = false)
{
    MarchingCubesResults results;
    Extract(mask, blocksPerAxis, results);
    return simplify ? MarchingCubes::AssembleSimplifiedMesh(results, withComponents, 1)
                    : MarchingCubes::AssembleMesh(results, withComponents, 1);
}
} // namespace MaskVolumes
