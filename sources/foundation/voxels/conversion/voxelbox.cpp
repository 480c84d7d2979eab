/*
 * Maps a voxel box into another grid and resamples a raster there. Transform bounds the image of a
 * box from its corners, while SampleNearest walks the target box row by row and maps each voxel
 * centre back into the source. Neither changes its inputs.
 */
#include "foundation/voxels/conversion/voxelbox.h"

#include <cstring>

VoxelBox VoxelBox::Transform(const glm::dmat4& matrix) const
{
    // Beyond any volume, yet small enough that sizes still fit an int.
    constexpr double k_far = 1 << 29;
    // Keeps the rounding error of a matrix from adding a layer of voxels.
    constexpr double k_tolerance = 1e-4;

    glm::dvec3 low(k_far);
    glm::dvec3 high(-k_far);
    for (int corner = 0; corner < 8; ++corner)
    {
        // An affine map takes a box to a parallelepiped, so its eight corners bound it.
        const glm::dvec3 point = matrix * glm::dvec4(begin + Raster::GetMask(corner) * GetSize(), 1);
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    // A high edge of 4.00000001 gives ceil(3.99990001) = 4, not 5.
    return {glm::floor(glm::max(low + k_tolerance, -k_far)), glm::ceil(glm::min(high - k_tolerance, k_far))};
}

Raster SampleNearest(const Raster& source, const glm::dmat4& gridToSource, const VoxelBox& box)
{
    Raster result = Raster::ConstructEmpty(source.GetDataType(), box.GetSize());
    const glm::ivec3 size = result.GetSize();
    const glm::dvec3 limit = source.GetSize();
    // One voxel along x moves the source point by the matrix's first column, which saves a
    // multiplication per voxel.
    const glm::dvec3 step = gridToSource[0];
    const size_t voxelBytes = source.GetBytesPerVoxel();
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
        {
            const glm::dvec3 first = gridToSource * glm::dvec4(glm::dvec3(box.begin + glm::ivec3(0, y, z)) + 0.5, 1);
            uint8_t* out = result.GetScanLinePtr(y, z);
            for (int x = 0; x < size.x; ++x, out += voxelBytes)
            {
                const glm::dvec3 p = first + step * static_cast<double>(x);
                // Tested before the conversion, which truncates: -0.5 would otherwise land in
                // voxel 0.
                if (p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < limit.x && p.y < limit.y && p.z < limit.z)
                {
                    const glm::ivec3 voxel(p);
                    std::memcpy(out, source.GetScanLinePtr(voxel.y, voxel.z) + voxel.x * voxelBytes, voxelBytes);
                }
            }
        }
    return result;
}
