#include "foundation/voxels/octree/residentblocks.h"

#include <algorithm>
#include <vector>

ResidentBlocks::Block* ResidentBlocks::Find(int id)
{
    const auto found = m_blocks.find(id);
    return found != m_blocks.end() && found->second.occupancy ? &found->second : nullptr;
}

bool ResidentBlocks::IsCurrent(int id, int frame)
{
    const Block* block = Find(id);
    return block && block->voxels.m_frame == frame;
}

void ResidentBlocks::Upload(int id, int frame, const Raster& voxels)
{
    Block& block = m_blocks[id];
    m_count += !block.occupancy;
    block.occupancy.emplace(voxels);
    block.cells.UploadLabels(block.occupancy->GetCells());
    block.voxels.Upload(voxels);
    block.voxels.m_frame = frame;
    Touch(id);
}

void ResidentBlocks::Touch(int id)
{
    if (Block* block = Find(id))
        block->lastUse = ++m_useCounter;
}

void ResidentBlocks::Evict(int id)
{
    if (Block* block = Find(id))
    {
        *block = {};
        --m_count;
    }
}

void ResidentBlocks::EvictIf(const std::function<bool(int)>& unwanted)
{
    for (const auto& [id, block] : m_blocks)
    {
        if (unwanted(id))
            Evict(id);
    }
}

std::vector<int> ResidentBlocks::EvictDownTo(int64_t count)
{
    std::vector<int> victims;
    if (m_count <= count)
        return victims;

    for (const auto& [id, block] : m_blocks)
    {
        if (block.occupancy && id != 0)
            victims.push_back(id);
    }
    std::ranges::sort(victims, {}, [&](int id) { return m_blocks[id].lastUse; });
    victims.resize(std::min<size_t>(victims.size(), m_count - count));
    for (int id : victims)
        Evict(id);
    return victims;
}
