/*
 * Answers reads on the volume's grid from the records of the mask file. Single blocks go from
 * `GetBlock` through `GetAlignedBlock`, which fits them to the volume's block size;
 * `GetCustomBlock` joins such blocks into a box.
 */
#include "projectfileio/masks/maskoctreereader.h"

#include "foundation/voxels/conversion/blockaccess.h"
#include "projectfileio/masks/maskfile.h"
#include "zrframework/zrlog.h"

void MaskOctreeReader::Init(ProjectIO::Project project, int, int, glm::ivec3, int, int) { m_project = project; }

Raster MaskOctreeReader::GetBlock(int frame, int node, MemoryReservation reservation)
{
    Raster block = m_project.GetMaskFile().ReadBlock(frame, node);
    if (block.Valid() && reservation.GetSize() >= block.GetDataSize())
        block.AssignMemoryReservation(reservation);
    return block;
}

Raster MaskOctreeReader::GetAlignedBlock(int frame, int node)
{
    const Raster block = GetBlock(frame, node, {});
    // A volume block of 62 voxels may be stored as 64, and comes back as 62.
    return block.GetSize() == m_project.GetBlockSize() ? block : block.Resize(m_project.GetBlockSize());
}

MaskBlock MaskOctreeReader::GetBlockByPoint(int frame, int depth, const glm::vec3& position)
{
    const glm::ivec3 blockSize = m_project.GetBlockSize();
    // Depth is tested first, so the shift never sees a negative one. The negated comparisons also
    // turn away NaN.
    if (depth < 0 || depth > m_project.GetPyramidHeight() || !glm::all(glm::greaterThanEqual(position, glm::vec3(0))) ||
        !glm::all(glm::lessThan(position, glm::vec3(blockSize << depth))))
        return {};

    // With blocks of 64, position (130, 5, 70) is in cell (2, 0, 1), whose offset is (128, 0, 64).
    const glm::ivec3 cell = glm::ivec3(position) / blockSize;
    return {GetAlignedBlock(frame, ProjectIO::GetNodeAt(cell, depth)), cell * blockSize};
}

glm::vec3 MaskOctreeReader::GetBlockOffset(int frame, int depth, int blockPath)
{
    return ::GetBlockOffset(m_project, frame, depth, blockPath);
}

std::optional<std::string> MaskOctreeReader::FindBoxRefusal(int frame, int depth) const
{
    return ::FindBoxRefusal(m_project, frame, depth);
}

Raster MaskOctreeReader::GetCustomBlock(int frame, int depth, const glm::vec3& position, const glm::vec3& size)
{
    if (const std::optional<std::string> refusal = FindBoxRefusal(frame, depth))
    {
        Print(LogError, "Cannot read a box of the mask: %s", refusal->c_str());
        return {};
    }

    bool isDamaged = false;
    // An unpainted node gives an empty raster without counting as damage. `IsBlank` is false for
    // an unreadable file, so that case goes on to the read and is noticed.
    const Raster box = AssembleBlocks(m_project.GetGeometry(), Raster::R16, depth, position, size, [&](int node) {
        if (m_project.GetMaskFile().IsBlank(frame, node))
            return Raster();
        const Raster block = GetAlignedBlock(frame, node);
        isDamaged |= !block.Valid();
        return block;
    });
    // One damaged block voids the box, or its voxels could pass for unpainted ones.
    return isDamaged ? Raster() : box;
}
