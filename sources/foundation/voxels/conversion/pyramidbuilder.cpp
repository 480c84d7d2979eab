/*
 * Builds the levels above the leaves while leaves arrive from several threads. AddLeaf writes a
 * block and downsamples it into its parent; the thread that brings a parent's last child carries
 * that parent on upwards, up to the root. The mutex guards the map of unfinished parents, not the
 * work on voxels.
 */
#include "foundation/voxels/conversion/pyramidbuilder.h"

#include "foundation/voxels/conversion/conversionrun.h"

using ProjectIO::GetNodeAt;

PyramidBuilder::PyramidBuilder(ProjectIO::Project project, int frame, glm::ivec3 dataSize, BlockPool& pool,
                               ConversionRun& run)
    : m_project(project),
      m_geometry(project.GetGeometry()),
      m_frame(frame),
      m_dataSize(dataSize),
      m_pool(pool),
      m_run(run)
{
}

VoxelBox PyramidBuilder::GetCellsWithData(int depth) const
{
    // Shifting the last index rounds sizes up: 5 voxels become 3, as 4 >> 1 is 2. For 100 voxels,
    // blocks of 64 and height 1, depth 1 has 99 / 64 + 1 = 2 cells and depth 0 has one.
    const glm::ivec3 lastVoxel = (m_dataSize - 1) >> (m_geometry.pyramidHeight - depth);
    return {glm::ivec3(0), lastVoxel / m_geometry.blockSize + 1};
}

VoxelBox PyramidBuilder::GetDataInCell(glm::ivec3 cell, int depth) const
{
    const glm::ivec3 lastVoxel = (m_dataSize - 1) >> (m_geometry.pyramidHeight - depth);
    return VoxelBox::At(cell * m_geometry.blockSize, m_geometry.blockSize).Intersect({glm::ivec3(0), lastVoxel + 1});
}

void PyramidBuilder::AddLeaf(glm::ivec3 cell, WorkBlockPtr block)
{
    const glm::ivec3 half = m_geometry.blockSize / 2;
    for (int depth = m_geometry.pyramidHeight;; --depth, cell /= 2)
    {
        const glm::ivec3 filled = GetDataInCell(cell, depth).GetSize();
        // Has to precede Write, so that what is stored beyond the data is zero.
        ClearPadding(block->raster, filled);
        Write(block->raster, GetNodeAt(cell, depth));
        if (depth == 0)
            return;

        const WorkBlockPtr parent = GetParent(cell / 2, depth - 1);
        // Siblings may do this at the same time, as each fills its own octant: with a half of 32,
        // cell (3, 0, 1) goes to (32, 0, 32).
        block->raster.DownSample2XInto(parent->raster, cell % 2 * half, half - filled / 2);
        parent->Rest();
        // Counted only after the downsampling, so whoever sees the last child finds the parent
        // complete.
        if (!CountChild(GetNodeAt(cell / 2, depth - 1)))
            return;
        block = parent;
    }
}

void PyramidBuilder::Write(const Raster& block, int node)
{
    if (!m_project.WriteBlock(block, m_frame, node))
        throw std::runtime_error(m_project.GetLastError());
    m_run.CountWork(VoxelBox{glm::ivec3(0), m_geometry.blockSize}.GetVolume());
}

void PyramidBuilder::ClearPadding(Raster& block, glm::ivec3 filled) const
{
    const glm::ivec3 size = m_geometry.blockSize;
    if (filled == size)
        return;
    // The three boxes do not overlap. If only x is short, say 36 of 64, the first clears 28
    // columns and the others are empty.
    block.Clear({filled.x, 0, 0}, {size.x - filled.x, filled.y, filled.z});
    block.Clear({0, filled.y, 0}, {size.x, size.y - filled.y, filled.z});
    block.Clear({0, 0, filled.z}, {size.x, size.y, size.z - filled.z});
}

WorkBlockPtr PyramidBuilder::GetParent(glm::ivec3 cell, int depth)
{
    const std::lock_guard lock(m_mutex);
    Parent& parent = m_parents[GetNodeAt(cell, depth)];
    if (!parent.block)
    {
        // Children without data never arrive, so counting them would leave the parent waiting
        // forever. With three cells along x and one along y and z, parent 1 expects one child.
        const VoxelBox children = VoxelBox::At(2 * cell, glm::ivec3(2)).Intersect(GetCellsWithData(depth + 1));
        parent = {m_pool.Acquire(), static_cast<int>(children.GetVolume())};
    }
    return parent.block;
}

bool PyramidBuilder::CountChild(int parentNode)
{
    const std::lock_guard lock(m_mutex);
    // The erase yields 1, so the result is true for the last child; the caller's own pointer keeps
    // the block alive.
    return --m_parents[parentNode].missingChildren == 0 && m_parents.erase(parentNode);
}
