#include "foundation/voxels/octree/residentblocks.h"

#include <algorithm>
#include <future>

namespace
{
/// The scan is bound by memory, so more threads would gain little.
constexpr size_t k_scanThreads = 4;

std::vector<std::optional<Occupancy>> ScanSideBySide(std::span<const ResidentBlocks::Arrival> arrivals)
{
    std::vector<std::optional<Occupancy>> occupancies(arrivals.size());
    const auto scanFrom = [&](size_t first) {
        for (size_t i = first; i < arrivals.size(); i += k_scanThreads)
            occupancies[i].emplace(arrivals[i].voxels);
    };

    std::vector<std::future<void>> helpers;
    for (size_t first = 1; first < std::min(k_scanThreads, arrivals.size()); ++first)
        helpers.push_back(std::async(std::launch::async, scanFrom, first));
    scanFrom(0);
    for (std::future<void>& helper : helpers)
        helper.get();
    return occupancies;
}
} // namespace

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

void ResidentBlocks::Upload(std::span<const Arrival> arrivals, int frame)
{
    std::vector<std::optional<Occupancy>> occupancies = ScanSideBySide(arrivals);
    for (size_t i = 0; i < arrivals.size(); ++i)
    {
        Block& block = m_blocks[arrivals[i].id];
        m_count += !block.occupancy;
        block.occupancy = std::move(occupancies[i]);
        block.cells.UploadLabels(block.occupancy->GetCells());

        const bool isEmpty = !block.occupancy->GetOccupiedBox(glm::vec4(0));
        if (isEmpty && m_zeros.GetTextureID() == 0)
            m_zeros.Upload(arrivals[i].voxels);
        if (isEmpty)
        {
            block.voxels = m_zeros;
        }
        else
        {
            if (block.voxels.GetTextureID() == m_zeros.GetTextureID())
                block.voxels = {};
            block.voxels.Upload(arrivals[i].voxels);
        }
        block.voxels.m_frame = frame;
        Touch(arrivals[i].id);
    }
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

std::vector<int> ResidentBlocks::EvictIf(const std::function<bool(int)>& unwanted)
{
    std::vector<int> victims;
    for (const auto& [id, block] : m_blocks)
    {
        if (block.occupancy && unwanted(id))
            victims.push_back(id);
    }
    for (int id : victims)
        Evict(id);
    return victims;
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
