#pragma once

#include "foundation/voxels/octree/frustum.h"
#include "foundation/voxels/octree/octreecontext.h"
#include "foundation/voxels/octree/octreedriver.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// Decides which blocks the view needs, and keeps the graphics card supplied with them within its memory.
///
/// A node gives way to its children only when all of them are there, so the picture never has a hole. For the same
/// reason siblings are admitted to the card together or not at all: a full card settles, instead of trading blocks that
/// are of no use alone.
class BlockStreamer
{
public:
    /// Measures the project and the video memory.
    explicit BlockStreamer(OctreeContext& context);
    ~BlockStreamer();

    /// `maskBytes` of video memory are taken by masks. Returns the nodes it has evicted.
    std::vector<int> Update(int64_t maskBytes);

    /// The resident blocks that make the picture, front to back from `eye`, which is in object coordinates.
    std::vector<TreeNode> CollectResident(const glm::vec3& eye);
    /// The same for the finest level allowed, resident or not.
    std::vector<TreeNode> CollectFinest(const glm::vec3& eye);
    /// Makes the nodes resident one after another, waiting for the disk, and hands each over while it is. Tells which
    /// nodes it evicted to make room.
    [[nodiscard]] std::vector<int> StreamThrough(const std::vector<TreeNode>& nodes,
                                                 const std::function<void(const TreeNode&)>& use);

    void SetMode(OctreeDriver::ResolutionMode mode) { m_mode = mode; }
    OctreeDriver::ResolutionMode GetMode() const { return m_mode; }
    bool IsLevelFixed() const { return m_mode != OctreeDriver::AdaptiveResolution; }
    int GetFixedLevel() const { return m_fixedLevel; }
    /// For the next update only.
    void RestrictToRoi() { m_roiActive = true; }

    int GetMissingCount() const { return m_awaitedCount + m_refusedCount; }
    /// Whether any of the missing blocks will still come.
    bool IsWaiting() const { return m_awaitedCount > 0; }
    int64_t GetMaxBlockCount(bool withMasks) const;

private:
    /// Nodes that are only of use together.
    struct Request
    {
        float distance;
        BlockTree::Children nodes;
    };
    class WantedReads;

    void ChooseFixedLevel();
    void FollowViewer();
    int64_t GetCapacity(int64_t maskBytes) const;

    void Traverse(const TreeNode& node, int level);
    void TraverseFixed(const TreeNode& node, int level);
    bool IsOfInterest(const VolumeBox& box) const;
    bool IsTooCoarse(const VolumeBox& box) const;
    void Ask(const TreeNode& near, BlockTree::Children nodes);
    void Outline(const TreeNode& node, bool couldRefine) const;

    std::vector<int> AdmitRequests(int64_t capacity);
    void Fetch(const std::vector<int>& ids);
    Raster AskStore(int id);
    bool MakeCurrent(int id);

    bool IsAbsent(int id);
    bool IsCurrent(int id) { return m_context.blocks.IsCurrent(id, m_context.frame); }
    BlockTree::Children StoredChildren(BlockTree::Children children);
    void Collect(const TreeNode& node, const glm::vec3& eye, const std::function<bool(const TreeNode&)>& descend,
                 std::vector<TreeNode>& nodes);

    OctreeContext& m_context;
    int64_t m_blockBytes = 0;
    int64_t m_maskBlockBytes = 0;
    int64_t m_fixedBudget = 0;

    OctreeDriver::ResolutionMode m_mode = OctreeDriver::AdaptiveResolution;
    int m_fixedLevel = 0;
    bool m_roiActive = false;

    // The viewer, in object coordinates.
    glm::vec3 m_head{0};
    std::vector<Frustum> m_frusta;
    float m_wantedVoxelsPerRadian = 0;
    bool m_showOutlines = false;

    // The outcome of the last traversal.
    std::unordered_set<int> m_refined; ///< The nodes that should give way to their children.
    std::vector<TreeNode> m_inUse;     ///< Children before their parents.
    std::vector<Request> m_requests;
    int m_awaitedCount = 0;
    int m_refusedCount = 0;

    int m_absenceFrame = 0;
    std::unordered_map<int, bool> m_isAbsent; ///< In that time frame, as far as asked.
    std::shared_ptr<WantedReads> m_wantedReads;
};
