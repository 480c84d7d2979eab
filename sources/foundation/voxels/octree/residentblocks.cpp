/*
 * Keeps the blocks that are on the graphics card, by node id, and decides which leave first.
 * Arrivals are prepared in parallel where there are several, then installed one after another by
 * the calling thread, so the map and the counters need no lock. An evicted block leaves an empty
 * entry behind, so having an occupancy is what marks a block as resident, and `m_count` counts
 * just those.
 */
#include "foundation/voxels/octree/residentblocks.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrgl/contextworkers.h"

#include <algorithm>
#include <ranges>

namespace
{
/// Besides the frame thread. Uploads are bound by memory, so more would gain little.
constexpr int k_uploadWorkers = 4;
} // namespace

/// A block made ready for the card off the frame thread.
struct ResidentBlocks::Prepared
{
    std::optional<Occupancy> occupancy;
    VolumeTexture cells;
    VolumeTexture voxels; ///< None if the block is empty.
};

ResidentBlocks::ResidentBlocks() = default;

ResidentBlocks::~ResidentBlocks() = default;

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
    std::vector<Prepared> prepared = PrepareSideBySide(arrivals);
    for (size_t i = 0; i < arrivals.size(); ++i)
        Install(arrivals[i], std::move(prepared[i]), frame);
}

std::vector<ResidentBlocks::Prepared> ResidentBlocks::PrepareSideBySide(std::span<const Arrival> arrivals)
{
    // Started with the first batch of two or more; from then on single arrivals use the workers
    // too.
    if (!m_workers && arrivals.size() > 1)
        m_workers = std::make_unique<ZR::ContextWorkers>(k_uploadWorkers);

    const bool linear = ConfigManager::GetBoolVariable("interpolateVoxels");
    // Sized in advance, so each worker fills its own element and the vector never reallocates
    // under them.
    std::vector<Prepared> prepared(arrivals.size());
    const auto prepare = [&](size_t i) {
        Prepared& block = prepared[i];
        Occupancy& occupancy = block.occupancy.emplace(arrivals[i].voxels);
        block.cells.UploadFixed(occupancy.GetCells(), false);
        // A block with nothing above zero gets no voxel texture of its own, which `Install`
        // recognises by the texture id 0.
        if (occupancy.GetOccupiedBox(glm::vec4(0)))
            block.voxels.UploadFixed(arrivals[i].voxels, linear);
    };

    if (m_workers)
        m_workers->Run(arrivals.size(), prepare);
    else
        std::ranges::for_each(std::views::iota(size_t{0}, arrivals.size()), prepare);
    return prepared;
}

void ResidentBlocks::Install(const Arrival& arrival, Prepared prepared, int frame)
{
    Block& block = m_blocks[arrival.id];
    // Has to precede the assignment below: a block that replaces a resident one, say for a new
    // time frame, must not be counted twice.
    m_count += !block.occupancy;
    block.occupancy = std::move(prepared.occupancy);
    block.cells = std::move(prepared.cells);

    const bool isEmpty = prepared.voxels.GetTextureID() == 0;
    // One texture of zeros is uploaded for the first empty block and then assigned to all later
    // ones.
    if (isEmpty && m_zeros.GetTextureID() == 0)
        m_zeros.Upload(arrival.voxels);
    block.voxels = isEmpty ? m_zeros : std::move(prepared.voxels);
    // Set after the assignment, which brings along the frame of its source.
    block.voxels.m_frame = frame;
    Touch(arrival.id);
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
    // Ids are gathered first and evicted afterwards. Unlike `EvictDownTo`, this does not spare the
    // root.
    for (const auto& [id, block] : m_blocks)
    {
        if (block.occupancy && unwanted(id))
            victims.push_back(id);
    }
    for (int id : victims)
        Evict(id);
    return victims;
}

void ResidentBlocks::Reset()
{
    m_blocks.clear();
    m_zeros = {};
    m_count = 0;
    m_useCounter = 0;
}

std::vector<int> ResidentBlocks::EvictDownTo(int64_t count)
{
    std::vector<int> victims;
    if (m_count <= count)
        return victims;

    // The root is never a candidate, so there is always something coarse left to draw if it was
    // resident.
    for (const auto& [id, block] : m_blocks)
    {
        if (block.occupancy && id != 0)
            victims.push_back(id);
    }
    std::ranges::sort(victims, {}, [&](int id) { return m_blocks[id].lastUse; });
    // The blocks unused for longest come first. With 10 resident and a limit of 7, three go; with
    // a limit of 0, the nine besides the root.
    victims.resize(std::min<size_t>(victims.size(), m_count - count));
    for (int id : victims)
        Evict(id);
    return victims;
}
