#pragma once

#include "foundation/voxels/octree/octreecontext.h"
#include "taskmanager/serialtaskqueue.h"

#include <atomic>
#include <span>
#include <unordered_map>
#include <unordered_set>

/// The mask blocks of the time frame on show: on the graphics card while they are drawn or edited, and in the project's
/// mask file otherwise. No texture is freed while it holds strokes that the file has not. Frame thread only.
///
/// An edited node is first "updated", then queued both to be saved and to have its ancestors rebuilt.
class MaskOctree
{
public:
    using IDs = std::unordered_set<int>;

    explicit MaskOctree(OctreeContext& context) : m_context(context) {}
    /// Flushes.
    ~MaskOctree();

    /// The node's labels, read from the file if need be. Null if it has none.
    const VolumeTexture* Load(int id);
    /// Null unless they are on the card.
    const VolumeTexture* Find(int id) const;
    /// A texture of its own, as `OctreeDriver::GetMaskBlockFromFile` describes.
    VolumeTexture ReadFromFile(int id);
    int64_t GetResidentBytes() const;

    /// Binds the labels that go with a block to `VolumeUnit::Mask`: its own, or the renderer's dense volume.
    void BindFor(int id);

    void AllowEdit(bool allow) { m_editAllowed = allow; }
    /// Applies the renderer's pending edit, once it is allowed, to those of the nodes that it reaches.
    void ApplyEdit(std::span<const TreeNode> nodes);
    void MarkUpdated(int id) { m_updated.insert(id); }

    const IDs& GetUpdated() const { return m_updated; }
    void QueueUpdated();
    int TakeNextToSave(bool force);
    void SetSaving(bool saving) { m_saving = saving; }
    void Save(int id, bool inBackground);
    void Append(int id);

    const IDs& GetQueuedForDownSample() const { return m_toDownSample; }
    void ClearQueuedForDownSample() { m_toDownSample.clear(); }
    void DownSample(IDs ids, bool saveInBackground);

    /// Returns when every edit, and the ancestors of every edited node, are in the file.
    void Flush();
    void Release(int id);
    void ReleaseAll();

private:
    const VolumeTexture& LoadOrCreate(int id);
    void Rebuild(int parent, const IDs& changed);
    void WaitForWrites();

    OctreeContext& m_context;
    std::unordered_map<int, VolumeTexture> m_textures;
    IDs m_damaged; ///< Reported once, and not read again.
    bool m_editAllowed = false;

    IDs m_updated;
    IDs m_toSave;
    IDs m_toDownSample;

    std::atomic<bool> m_saving = false;
    IDs m_beingWritten;
    std::optional<SerialTaskQueue> m_writer; ///< Started by the first write.
};
