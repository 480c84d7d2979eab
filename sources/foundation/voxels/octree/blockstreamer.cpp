/*
 * Each update walks the octree from the root, notes which nodes are in use and which blocks are
 * lacking, admits as many of those as memory allows, uploads what the project's store has ready
 * and evicts down to the capacity. The adaptive walk refines by view and distance, the fixed one
 * goes straight to a single level. Both leave their outcome in m_refined, m_inUse and m_requests,
 * from which CollectResident later picks the nodes to draw, so it reflects the last Update.
 * StreamThrough is the other path: it takes a given list, such as that of CollectFinest, and waits
 * for each block instead of spreading the work over frames.
 */
#include "foundation/voxels/octree/blockstreamer.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>

namespace
{
constexpr int64_t k_uploadBytesPerFrame = 128ll << 20;
constexpr int64_t k_readAheadBytes = 4 * k_uploadBytesPerFrame;

constexpr int64_t k_budgetPercent = 80;
constexpr int64_t k_fewestFixedBlocks = 27;

constexpr glm::ivec4 k_refinableOutline{1, 10, 1, 255};
constexpr glm::ivec4 k_finestOutline{10, 10, 1, 255};

// The first factor is widened so that the whole product is computed in 64 bits.
int64_t VoxelCount(const glm::ivec3& size) { return int64_t(size.x) * size.y * size.z; }

// The middle one of three values: for (3, 1, 2) it is max(min(2, 3), min(3, 1)) = 2.
float Median(const glm::vec3& v) { return std::max(std::min(v.z, std::max(v.x, v.y)), std::min(v.x, v.y)); }
} // namespace

/// The reads that are still worth making. The store's workers ask before each, perhaps after the streamer is gone.
class BlockStreamer::WantedReads
{
public:
    // Replaces the whole list, so a read asked for earlier and not named again stops being wanted.
    void Set(int frame, std::span<const int> ids)
    {
        const std::lock_guard lock(m_mutex);
        m_frame = frame;
        m_ids = {ids.begin(), ids.end()};
    }

    bool Contains(int frame, int id) const
    {
        const std::lock_guard lock(m_mutex);
        return frame == m_frame && m_ids.contains(id);
    }

private:
    mutable std::mutex m_mutex;
    int m_frame = 0;
    std::unordered_set<int> m_ids;
};

BlockStreamer::BlockStreamer(OctreeContext& context)
    : m_context(context), m_wantedReads(std::make_shared<WantedReads>())
{
    // m_blockBytes stays 0 for an empty tree, which is what Update and GetMaxBlockCount test
    // before they divide by it.
    if (context.tree.GetNodeCount() == 0)
        return;
    const glm::ivec3 blockSize = context.project.GetBlockSize();
    m_blockBytes = VoxelCount(blockSize) * int64_t(Raster::GetBytesPerVoxel(context.project.GetRasterType()));
    // Each side is rounded up to a multiple of 4, for example 30 to 32, at two bytes per voxel.
    m_maskBlockBytes = VoxelCount((blockSize + 3) / 4 * 4) * int64_t(sizeof(uint16_t));
    // Measured once, here; the fixed modes keep to this budget however free memory changes later.
    // It holds at least 27 blocks, even if the card reports less.
    m_fixedBudget = std::max(ZR::GetFreeVideoMemory(0) * k_budgetPercent / 100, k_fewestFixedBlocks * m_blockBytes);
    ChooseFixedLevel();
}

// Workers may still hold the shared list; emptying it makes their check fail, so reads not yet
// begun are dropped.
BlockStreamer::~BlockStreamer() { m_wantedReads->Set(0, {}); }

int64_t BlockStreamer::GetMaxBlockCount(bool withMasks) const
{
    return m_blockBytes > 0 ? m_fixedBudget / (m_blockBytes + (withMasks ? m_maskBlockBytes : 0)) : 0;
}

std::vector<int> BlockStreamer::Update(int64_t maskBytes)
{
    // Reset ahead of the early return, so that nothing counts as missing when there is nothing to
    // stream.
    m_awaitedCount = m_refusedCount = 0;
    if (m_blockBytes <= 0 || !m_context.transformation || m_context.project.GetFrameCount() == 0)
        return {};

    // Level and viewer come first, because both traversals decide by them.
    ChooseFixedLevel();
    FollowViewer();

    m_refined.clear();
    m_inUse.clear();
    m_requests.clear();
    if (IsLevelFixed())
        TraverseFixed(m_context.GetRoot(), 0);
    else
        Traverse(m_context.GetRoot(), 0);
    // The restriction lasts for one traversal. After the early return above it is still pending.
    m_roiActive = false;

    const int64_t capacity = GetCapacity(maskBytes);
    Fetch(AdmitRequests(capacity));
    // What is in use is touched after the admitted requests and, as m_inUse is ordered, parents
    // after their children. Eviction has to wait until everything this view needs has been
    // touched.
    for (const TreeNode& node : m_inUse)
        m_context.blocks.Touch(node.id);
    return m_context.blocks.EvictDownTo(capacity);
}

void BlockStreamer::ChooseFixedLevel()
{
    const int levelLimit = ConfigManager::GetIntVariable("maxLevel");
    const int height = m_context.tree.GetHeight();
    // Levels count from 0 at the root, so a maxLevel of 3 allows level 2 at most, and 0 or less
    // sets no limit. Mask resolution ignores the limit.
    const int level =
        levelLimit > 0 && m_mode != OctreeDriver::MaskResolution ? std::min(height, levelLimit - 1) : height;
    // The exchange stores the new level and yields the old one, so the host hears only of a rise,
    // and only in fixed resolution. The constructor's call stays silent because the mode is still
    // adaptive then.
    if (std::exchange(m_fixedLevel, level) < level && m_mode == OctreeDriver::FixedResolution)
        m_context.host->OnFixedLevelRaised(level);
}

void BlockStreamer::FollowViewer()
{
    const glm::vec3 head = m_context.GetHeadPosition();
    m_head = m_context.transformation->WorldToLocal(head);
    m_showOutlines = ConfigManager::GetBoolVariable("showSubBoundBoxs");
    // Without a camera the list stays empty, no box counts as in view, and the adaptive traversal
    // stops at the root.
    m_frusta.clear();
    if (!m_context.camera)
        return;

    const glm::mat4 model = m_context.transformation->GetCorrectedTransform();
    // A copy, since its extents and position are changed below for the wider view.
    ZR::Camera camera = *m_context.camera;
    // A larger blockStop raises the density at which refinement stops, and so leads to finer
    // blocks.
    m_wantedVoxelsPerRadian = ConfigManager::GetFloatVariable("blockStop") * camera.GetPixelsPerRadian();
    // With the model matrix included, the frustum can be tested against boxes in object
    // coordinates.
    m_frusta.emplace_back(camera.GetProjectionMatrix() * camera.GetViewMatrix() * model);

    // A wider view from the head has blocks ready before the user turns to them.
    camera.SetExtents(1.0f, 1.0f, 0.9f, 1.2f);
    camera.SetPosition(head);
    camera.UpdateProjection();
    m_frusta.emplace_back(camera.GetProjectionMatrix() * camera.GetViewMatrix() * model);
}

/// In blocks, and never less than the one that shows anything at all.
int64_t BlockStreamer::GetCapacity(int64_t maskBytes) const
{
    const int64_t residentBytes = m_context.blocks.GetCount() * m_blockBytes;
    int64_t budget = m_fixedBudget;
    if (!IsLevelFixed() && m_context.renderer && m_context.renderer->GetMaskDisabled())
        budget -= maskBytes;
    else if (!IsLevelFixed())
        budget = (residentBytes + ZR::GetFreeVideoMemory(residentBytes)) * k_budgetPercent / 100;
    return std::max<int64_t>(budget / m_blockBytes, 1);
}

// Adaptive walk. A node that should be refined is entered only when all its stored children are
// current; until then they are requested as one group and the node itself remains the finest here.
void BlockStreamer::Traverse(const TreeNode& node, int level)
{
    if (IsAbsent(node.id))
        return;
    // The distance of -1 sorts the root ahead of all other requests, whose distances are not
    // negative.
    if (level == 0 && !IsCurrent(node.id))
        m_requests.push_back({-1, {node}});

    const bool refine = level < m_fixedLevel && IsOfInterest(node.box) && IsTooCoarse(node.box);
    // Children without a stored block are left out here, or their siblings would wait for them
    // forever.
    const BlockTree::Children children =
        refine ? StoredChildren(m_context.tree.ChildrenOf(node)) : BlockTree::Children();
    // Marked even while the children are still missing; CollectResident checks for itself whether
    // they are resident.
    if (!children.empty())
        m_refined.insert(node.id);

    const auto isCurrent = [&](const TreeNode& child) { return IsCurrent(child.id); };
    if (!children.empty() && std::ranges::all_of(children, isCurrent))
    {
        for (const TreeNode& child : children)
            Traverse(child, level + 1);
    }
    else
    {
        Ask(node, children);
        Outline(node, m_context.tree.HasChildren(node.id));
    }
    // Ancestors of finer blocks count as in use too, so there is something to fall back on. Coming
    // after the recursion, this puts children before their parents.
    if (IsCurrent(node.id))
        m_inUse.push_back(node);
}

// Goes down to the fixed level whether or not the nodes between have blocks; those are neither
// requested nor counted as in use. Each request holds a single node.
void BlockStreamer::TraverseFixed(const TreeNode& node, int level)
{
    if (!IsOfInterest(node.box))
        return;
    if (level < m_fixedLevel)
    {
        m_refined.insert(node.id);
        for (const TreeNode& child : m_context.tree.ChildrenOf(node))
            TraverseFixed(child, level + 1);
    }
    else if (IsCurrent(node.id))
    {
        m_inUse.push_back(node);
        Outline(node, false);
    }
    else if (!IsAbsent(node.id))
    {
        Ask(node, {node});
    }
}

bool BlockStreamer::IsOfInterest(const VolumeBox& box) const
{
    // The region is dereferenced only while the restriction is active.
    return !m_context.cutPlanes.CutsAway(box) && (!m_roiActive || box.Intersects(*m_context.roi));
}

/// Whether the box is in view, and one block for it has no more voxels across than the screen has pixels.
bool BlockStreamer::IsTooCoarse(const VolumeBox& box) const
{
    if (std::ranges::none_of(m_frusta, [&](const Frustum& frustum) { return frustum.MayIntersect(box); }))
        return false;
    const float distance = box.DistanceTo(m_head);
    // Written as a negation so that a NaN distance also leads to refinement.
    if (!(distance >= 0))
        return true;
    // A block of 64 voxels across a box of size 1 at distance 2 spans atan(0.5) = 0.46 radians,
    // about 138 voxels per radian. At distance 8 it is about 515. With 500 wanted, the first is
    // refined and the second is not. The median keeps one unusually long or thin axis from
    // deciding.
    const glm::vec3 voxelsPerRadian = glm::vec3(m_context.project.GetBlockSize()) / glm::atan(box.Size() / distance);
    return Median(voxelsPerRadian) <= m_wantedVoxelsPerRadian;
}

void BlockStreamer::Ask(const TreeNode& near, BlockTree::Children nodes)
{
    // Empty groups are dropped, so later code can rely on a request having a front node.
    if (!nodes.empty())
        m_requests.push_back({glm::distance(near.box.Centre(), m_head), std::move(nodes)});
}

void BlockStreamer::Outline(const TreeNode& node, bool couldRefine) const
{
    if (m_showOutlines)
        m_context.host->OutlineBlock(node.box, couldRefine ? k_refinableOutline : k_finestOutline);
}

/// The nodes to fetch, nearest first, as far as there is room for them beside those in use.
std::vector<int> BlockStreamer::AdmitRequests(int64_t capacity)
{
    std::ranges::sort(m_requests, {}, &Request::distance);
    // With a capacity of 20 and 9 nodes in use there is room for 11: a group of 8 fits and leaves
    // 3, the next group of 8 is refused, but a later group of 2 still gets in.
    int64_t room = capacity - std::ssize(m_inUse);

    std::vector<int> admitted;
    for (const Request& request : m_requests)
    {
        // The whole group is counted, including siblings already current, because those are not in
        // m_inUse until the group is complete. Node 0 is admitted even without room, which can
        // make room negative and shut out the rest.
        const bool fits = std::ssize(request.nodes) <= room || request.nodes.front().id == 0;
        room -= fits ? std::ssize(request.nodes) : 0;
        for (const TreeNode& node : request.nodes)
        {
            // Siblings that are already there are touched as well, to keep them while the others
            // are on their way.
            if (fits)
                m_context.blocks.Touch(node.id);
            if (IsCurrent(node.id))
                continue;
            if (fits)
                admitted.push_back(node.id);
            else
                ++m_refusedCount;
        }
    }
    return admitted;
}

void BlockStreamer::Fetch(const std::vector<int>& ids)
{
    // Reads run a few frames ahead of the uploads, but not so far that the store's cache drops them again.
    const int64_t aheadBytes = std::min<uint64_t>(k_readAheadBytes, m_context.project.GetMaxCacheSize() / 2);
    // The extra one guarantees progress when a block is larger than the limit. With blocks of 2
    // MiB and a large enough cache, 512 / 2 + 1 = 257 are asked for.
    const auto asked = std::span(ids).first(std::min<size_t>(ids.size(), aheadBytes / m_blockBytes + 1));
    // Set before the store is asked, as its workers check this list before they read.
    m_wantedReads->Set(m_context.frame, asked);

    std::vector<ResidentBlocks::Arrival> arrivals;
    for (int id : asked)
    {
        // Asked for even when this frame's uploads are used up, which is what keeps the reads
        // ahead.
        Raster voxels = AskStore(id);
        // The size is compared before the block is added, so at least one goes up and the limit
        // may be passed by one block: 65 blocks of 2 MiB rather than 64.
        if (voxels.Valid() && std::ssize(arrivals) * m_blockBytes <= k_uploadBytesPerFrame)
            arrivals.push_back({id, std::move(voxels)});
    }
    m_context.blocks.Upload(arrivals, m_context.frame);
    // Covers all admitted blocks that were not uploaded, also those not asked for yet and those
    // left over by the upload limit.
    m_awaitedCount = int(ids.size() - arrivals.size());
}

Raster BlockStreamer::AskStore(int id)
{
    const int frame = m_context.frame;
    // The check captures the shared list and not the streamer, since a worker may call it after
    // the streamer is gone.
    return m_context.project.GetBlock(frame, id, true,
                                      [wanted = m_wantedReads, frame, id] { return wanted->Contains(frame, id); });
}

bool BlockStreamer::IsAbsent(int id)
{
    // Answers hold for one time frame; when the frame changes they are all discarded, and the
    // project is asked once more for each node.
    if (std::exchange(m_absenceFrame, m_context.frame.load()) != m_context.frame)
        m_isAbsent.clear();
    const auto [entry, isNew] = m_isAbsent.try_emplace(id);
    if (isNew)
        entry->second = !m_context.project.DoesBlockExist(m_absenceFrame, id);
    return entry->second;
}

BlockTree::Children BlockStreamer::StoredChildren(BlockTree::Children children)
{
    const auto absent = std::ranges::remove_if(children, [&](const TreeNode& child) { return IsAbsent(child.id); });
    children.erase(absent.begin(), absent.end());
    return children;
}

// Adds the nodes at which `descend` says no, nearest branches first. A node that is entered is not
// added itself.
void BlockStreamer::Collect(const TreeNode& node, const glm::vec3& eye,
                            const std::function<bool(const TreeNode&)>& descend, std::vector<TreeNode>& nodes)
{
    if (!descend(node))
        return nodes.push_back(node);
    for (const TreeNode& child : m_context.tree.ChildrenFrontToBack(node, eye))
        Collect(child, eye, descend, nodes);
}

std::vector<TreeNode> BlockStreamer::CollectResident(const glm::vec3& eye)
{
    ResidentBlocks& blocks = m_context.blocks;
    const auto descend = [&](const TreeNode& node) {
        if (IsLevelFixed())
            return m_refined.contains(node.id);

        // Below a node of the time frame before, the picture keeps its depth until the new frame's blocks are there.
        const bool isStale = blocks.Find(node.id) && !IsCurrent(node.id);
        if (!m_refined.contains(node.id) && !(isStale && m_context.tree.LevelOf(node.id) < m_fixedLevel))
            return false;
        // Resident is enough here, even from another time frame, whereas Traverse insists on
        // current blocks.
        const BlockTree::Children children = StoredChildren(m_context.tree.ChildrenOf(node));
        return !children.empty() &&
               std::ranges::all_of(children, [&](const TreeNode& child) { return blocks.Find(child.id); });
    };

    std::vector<TreeNode> nodes;
    Collect(m_context.GetRoot(), eye, descend, nodes);

    std::unordered_set<int> wanted;
    if (IsLevelFixed())
    {
        for (const TreeNode& node : m_inUse)
            wanted.insert(node.id);
        // The front node is the whole request at a fixed level. Including it lets a block of an
        // earlier time frame stand in until the new one arrives.
        for (const Request& request : m_requests)
            wanted.insert(request.nodes.front().id);
    }
    std::erase_if(nodes, [&](const TreeNode& node) {
        // A block may still be resident from an earlier time frame although the node has none in
        // this one; such nodes are left out.
        return !blocks.Find(node.id) || IsAbsent(node.id) || (IsLevelFixed() && !wanted.contains(node.id));
    });
    return nodes;
}

std::vector<TreeNode> BlockStreamer::CollectFinest(const glm::vec3& eye)
{
    const auto descend = [&](const TreeNode& node) {
        // Where a branch has no stored children before the level limit, its last node is taken
        // instead. View and region of interest play no part, only the cut planes.
        return m_context.tree.LevelOf(node.id) < m_fixedLevel && !m_context.cutPlanes.CutsAway(node.box) &&
               !StoredChildren(m_context.tree.ChildrenOf(node)).empty();
    };
    std::vector<TreeNode> nodes;
    Collect(m_context.GetRoot(), eye, descend, nodes);
    std::erase_if(nodes,
                  [&](const TreeNode& node) { return IsAbsent(node.id) || m_context.cutPlanes.CutsAway(node.box); });
    return nodes;
}

std::vector<int> BlockStreamer::StreamThrough(const std::vector<TreeNode>& nodes,
                                              const std::function<void(const TreeNode&)>& use)
{
    const int64_t capacity = GetCapacity(0);
    // The same amount as one update uploads, and never zero: with blocks of 2 MiB, 150 nodes go in
    // batches of 65, 65 and 20.
    const size_t batchSize = k_uploadBytesPerFrame / m_blockBytes + 1;

    std::vector<int> evicted;
    for (size_t done = 0; done < nodes.size();)
    {
        const auto batch = std::span(nodes).subspan(done, std::min(batchSize, nodes.size() - done));
        std::vector<int> missing;
        for (const TreeNode& node : batch)
        {
            if (!IsCurrent(node.id))
                missing.push_back(node.id);
        }
        m_wantedReads->Set(m_context.frame, missing);
        // The result is ignored; this only sets the workers reading the batch while the loop below
        // takes the blocks in order.
        for (int id : missing)
            AskStore(id);

        for (const TreeNode& node : batch)
        {
            // The node is used before the eviction that follows, which runs after each block so
            // that a long list stays within capacity. Nodes whose block can't be read are skipped.
            if (MakeCurrent(node.id))
                use(node);
            std::ranges::copy(m_context.blocks.EvictDownTo(capacity), std::back_inserter(evicted));
        }
        done += batch.size();
        Print(LogInfo, "%d blocks drawn for this frame so far; total of %d blocks expected.", int(done),
              int(nodes.size()));
    }
    return evicted;
}

/// Takes the block from the store's workers if they have it, and otherwise reads it here. False if it is damaged.
bool BlockStreamer::MakeCurrent(int id)
{
    m_context.blocks.Touch(id);
    if (IsCurrent(id))
        return true;
    const Raster voxels = m_context.project.GetBlockSynchronous(m_context.frame, id, {}, false);
    if (voxels.Valid())
        m_context.blocks.Upload(std::array{ResidentBlocks::Arrival{id, voxels}}, m_context.frame);
    return voxels.Valid();
}
