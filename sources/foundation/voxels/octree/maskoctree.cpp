/*
 * Keeps label textures for nodes of the tree and moves them between the card and the mask file.
 * Painting marks nodes as updated; `QueueUpdated` moves them to the queues for saving and
 * down-sampling; `Save` copies labels off the card and leaves the file write to a serial queue;
 * `DownSample` rebuilds the ancestors level by level on the card. Reading a block whose write is
 * queued waits for that write first, and in demo mode nothing is written.
 */
#include "foundation/voxels/octree/maskoctree.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/raycasting/counterbuffer.h"
#include "projectfileio/masks/maskfile.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"

namespace
{
/// A demonstration leaves the project as it found it.
bool MayWrite() { return !ConfigManager::GetBoolVariable("demoMode"); }
} // namespace

MaskOctree::~MaskOctree()
{
    // Flushing reads textures back and needs a context. Tasks already queued hold their own labels
    // but use `this`, so they are waited for either way.
    if (ZR::HasGLContext())
        Flush();
    WaitForWrites();
}

const VolumeTexture* MaskOctree::Find(int id) const
{
    const auto found = m_textures.find(id);
    return found == m_textures.end() ? nullptr : &found->second;
}

const VolumeTexture* MaskOctree::Load(int id)
{
    if (m_textures.contains(id) || m_damaged.contains(id))
        return Find(id);
    if (m_beingWritten.contains(id))
        WaitForWrites();
    if (!m_context.project.GetMaskFile().HasBlock(m_context.frame, id))
        return nullptr;

    if (VolumeTexture texture = ReadFromFile(id); texture.GetTextureID() != 0)
        m_textures[id] = std::move(texture);
    else
        m_damaged.insert(id);
    return Find(id);
}

// The reference survives later loads, since `unordered_map` does not move its elements; releasing
// the node ends it.
const VolumeTexture& MaskOctree::LoadOrCreate(int id)
{
    if (!Load(id))
        m_textures[id].UploadLabels(
            Raster::ConstructEmpty(Raster::R16, m_context.project.GetMaskFile().GetBlockSize()));
    return m_textures[id];
}

VolumeTexture MaskOctree::ReadFromFile(int id)
{
    if (m_beingWritten.contains(id))
        WaitForWrites();
    ProjectIO::MaskFile& file = m_context.project.GetMaskFile();
    // A node without a block yields a small empty volume. A block that cannot be read yields a
    // texture without an upload, which `Load` notes as damaged.
    const Raster labels = m_context.tree.Contains(id) && file.HasBlock(m_context.frame, id)
                              ? file.ReadBlock(m_context.frame, id)
                              : Raster::ConstructEmpty(Raster::R16, glm::ivec3(4));
    VolumeTexture texture;
    if (labels.Valid())
        texture.UploadLabels(labels);
    return texture;
}

int64_t MaskOctree::GetResidentBytes() const
{
    if (m_textures.empty())
        return 0;
    return std::ssize(m_textures) * int64_t(Raster::GetDataSize(Raster::R16, m_textures.begin()->second.GetSize()));
}

void MaskOctree::BindFor(int id)
{
    // Without labels the unit is cleared, or those of the block before would stay bound.
    if (!m_context.renderer->GetMaskDisabled())
        m_context.renderer->GetMaskTexture().Bind(VolumeUnit::Mask);
    else if (const VolumeTexture* labels = Load(id))
        labels->Bind(VolumeUnit::Mask);
    else
        glBindTextureUnit(VolumeUnit::Mask, 0);
}

void MaskOctree::ApplyEdit(std::span<const TreeNode> nodes)
{
    DenseVoxelRenderer& editor = *m_context.renderer;
    // The permission is spent by this call even when no edit is pending, so it must be given anew
    // each time.
    if (!std::exchange(m_editAllowed, false) || !editor.HasPendingEdit())
        return;

    const VolumeBox volume = m_context.GetRoot().box;
    for (const TreeNode& node : nodes)
    {
        // Where no mask is, there is none to clear or merge.
        if (editor.IsBlockOutsideBrush(node.box) || (editor.IsWholeVolumePassActive() && !Load(node.id)))
            continue;
        const VolumeTexture& labels = LoadOrCreate(node.id);
        // Bound after the labels are loaded, because loading binds textures too.
        m_context.blocks.TextureOf(node.id).Bind(VolumeUnit::Voxels);
        if (editor.PaintMaskOctreeBlock(labels, node.box, volume, m_context.roi.value_or(volume)))
            return;
        MarkUpdated(node.id);
    }
}

void MaskOctree::QueueUpdated()
{
    for (int id : std::exchange(m_updated, {}))
    {
        if (!m_textures.contains(id) || !MayWrite())
            continue;
        m_toSave.insert(id);
        m_toDownSample.insert(id);
    }
}

int MaskOctree::TakeNextToSave(bool force)
{
    // Unless forced, nothing is handed out while a save is under way. The caller must pass the ID
    // on to `Save`, which clears the flag even if it writes nothing.
    if (m_toSave.empty() || (m_saving && !force))
        return -1;
    m_saving = true;
    return m_toSave.extract(m_toSave.begin()).value();
}

void MaskOctree::Save(int id, bool inBackground)
{
    m_toSave.erase(id);
    const VolumeTexture* texture = Find(id);
    if (!texture || !MayWrite())
        return SetSaving(false);

    if (!m_writer)
        m_writer.emplace();
    m_beingWritten.insert(id);
    // The labels are downloaded and the frame is read here, not when the task runs, so the texture
    // may be released right after.
    m_writer->Push([this, &file = m_context.project.GetMaskFile(), frame = m_context.frame.load(), id,
                    labels = texture->DownloadLabels()] {
        if (file.WriteBlock(frame, id, labels))
            Print(LogInfo, "Mask raster saved.");
        else
            QZERROR("Failed saving mask block %d", id);
        SetSaving(false);
    });
    if (!inBackground)
        WaitForWrites();
}

void MaskOctree::Append(int id)
{
    if (m_context.tree.Contains(id) && MayWrite())
        m_context.project.GetMaskFile().AppendBlock(m_context.frame, id);
}

void MaskOctree::WaitForWrites()
{
    if (m_writer)
        m_writer->WaitUntilIdle();
    m_beingWritten.clear();
}

void MaskOctree::DownSample(IDs ids, bool saveInBackground)
{
    std::erase_if(ids, [&](int id) { return !m_context.tree.Contains(id); });

    // The root is its own parent, and done when it is all that is left.
    while (!ids.empty())
    {
        // With K = 8, changed nodes 9, 10 and 17 have the parents 1, 1 and 2, so node 1 is rebuilt
        // just once, and the next round rebuilds the root. Parents stay on the card until that
        // round reads them as children.
        IDs parents;
        for (int id : ids)
            parents.insert(m_context.tree.ParentOf(id));
        for (int parent : parents)
        {
            Rebuild(parent, ids);
            Save(parent, true);
        }
        parents.erase(0);
        ids = std::move(parents);
    }
    if (!saveInBackground)
        WaitForWrites();
}

void MaskOctree::Rebuild(int parent, const IDs& changed)
{
    const BlockTree& tree = m_context.tree;
    const VolumeTexture& labels = LoadOrCreate(parent);
    uint32_t places = 0;
    // Changed children at places 0 and 2 set bits 0 and 2, which makes 5.
    for (int place = 0; place < tree.GetTreeK(); ++place)
    {
        if (const int child = tree.ChildOf(parent, place); changed.contains(child) && Load(child))
            places |= 1u << place;
    }

    // Only now, because loading binds textures too.
    const ZR::Program& program = *MaskEditor::GetMaskOctreeProgram();
    program.Use();
    for (int place = 0; place < tree.GetTreeK(); ++place)
    {
        program.SetUniform("u_mask" + std::to_string(place), place);
        if (places >> place & 1)
            Find(tree.ChildOf(parent, place))->Bind(place);
    }
    program.SetUniform("u_sampleMode", 1u);
    program.SetUniform("u_bitMask", places);
    program.SetUniform("u_treeK", tree.GetTreeK());
    program.SetUniform("u_overlap", int(m_context.renderer && m_context.renderer->GetUseBitMasks()));
    labels.BindLabelImage(0);
    DispatchOverVoxels(labels.GetSize());

    for (int place = 0; place < tree.GetTreeK(); ++place)
    {
        if (places >> place & 1)
            Release(tree.ChildOf(parent, place));
    }
}

void MaskOctree::Flush()
{
    QueueUpdated();
    // This ends because `Save` takes the ID off the queue even when it writes nothing.
    while (!m_toSave.empty())
        Save(*m_toSave.begin(), true);
    // The queue is emptied first, because releasing children may add to it. The wait at the end
    // covers the saves above too.
    DownSample(std::exchange(m_toDownSample, {}), false);
}

void MaskOctree::Release(int id)
{
    const bool wasUpdated = m_updated.erase(id) > 0;
    if (wasUpdated && MayWrite())
        m_toDownSample.insert(id);
    // Saving comes before the erase, as it downloads from the texture.
    if (wasUpdated || m_toSave.contains(id))
        Save(id, true);
    m_textures.erase(id);
}

void MaskOctree::ReleaseAll()
{
    // Textures are keyed by node alone and saved under the context's frame, so this has to run
    // before the frame changes.
    Flush();
    m_textures.clear();
    m_damaged.clear();
    m_editAllowed = false;
}
