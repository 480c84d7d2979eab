/*
 * Hands the public calls of the driver to a streamer, a mask octree, a painter and the
 * measurements, which all work on one shared context. Many setters just leave a value or a request
 * there, and a later `Update` or `Draw` acts on it. `Update` loads blocks and drops the masks of
 * evicted ones. `Draw` collects the resident nodes, applies mask edits to them, casts the rays and
 * then serves one measurement. Binding to another project replaces the whole set of parts, so
 * state survives only where it is copied across.
 */
#include "foundation/voxels/octree/octreedriver.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/octree/volumemeasurements.h"
#include "foundation/voxels/octree/volumepainter.h"
#include "foundation/voxels/voxeldispatch.h"
#include "projectfileio/masks/maskfile.h"
#include "zrframework/zrverify.h"

namespace
{
// A block size of zero or less on any axis yields the default tree, so the pyramid is not built
// from sizes that make no sense.
BlockTree TreeOf(const ProjectIO::Project& project)
{
    const bool hasBlocks = glm::all(glm::greaterThan(project.GetBlockSize(), glm::ivec3(0)));
    return hasBlocks ? BlockTree(project.GetTreeK(), project.GetPyramidHeight()) : BlockTree();
}
} // namespace

// The order of the members matters: the context comes first because the others are constructed
// with references to it, and it is destroyed last. Since those references point into the same
// object, a `Parts` is replaced through its pointer and not moved.
struct OctreeDriver::Parts
{
    Parts() = default;
    // A null host becomes a plain `OctreeHost`, so a bound driver can call its host without
    // testing for null.
    Parts(const ProjectIO::Project& project, ITransformation* transformation, RenderSchemes* schemes,
          DenseVoxelRenderer* renderer, std::unique_ptr<OctreeHost> host)
        : context{.project = project,
                  .tree = TreeOf(project),
                  .transformation = transformation,
                  .schemes = schemes,
                  .renderer = renderer,
                  .host = host ? std::move(host) : std::make_unique<OctreeHost>()}
    {
    }

    void EditMasks(std::span<const TreeNode> nodes);
    void SwitchCutPlaneOption(bool enable, bool share);

    OctreeContext context;
    BlockStreamer streamer{context};
    MaskOctree masks{context};
    VolumePainter painter{context, streamer, masks};
    VolumeMeasurements measurements{context, masks};
    // These two are aliases into the measurements, so what a setter writes here is what
    // `ServeOneRequest` finds at the next draw.
    VolumeMeasurements::Requests& requests = measurements.m_requests;
    VolumeMeasurements::Results& results = measurements.m_results;
    bool forceHighRes = false;
};

OctreeDriver::OctreeDriver() : m_parts(std::make_unique<Parts>()) {}

OctreeDriver::~OctreeDriver() = default;

void OctreeDriver::InitWithHost(ProjectIO::Project project, ITransformation* coordinateFrame,
                                RenderSchemes* renderSchemes, DenseVoxelRenderer* dvr, std::unique_ptr<OctreeHost> host)
{
    // The old blocks go first, so that the new budget counts their memory as free.
    m_parts->masks.ReleaseAll();
    m_parts->context.blocks.Reset();

    auto parts = std::make_unique<Parts>(project, coordinateFrame, renderSchemes, dvr, std::move(host));
    // Only the camera and the fake head carry over. Region, cut planes, head clipping, resolution
    // mode and pending requests start afresh.
    parts->context.camera = m_parts->context.camera;
    parts->context.fakeHeadPosition = m_parts->context.fakeHeadPosition;
    parts->context.useFakeHeadPosition = m_parts->context.useFakeHeadPosition;
    m_parts = std::move(parts);
    if (dvr)
        dvr->SetMaskSize(project.GetBlockSize());
}

// Streaming

void OctreeDriver::Update()
{
    OctreeContext& context = m_parts->context;
    MaskOctree& masks = m_parts->masks;

    // Taken before streaming, to notice the moment when the root arrives for this time frame.
    // After a change from frame 4 to 5 the resident root still bears 4, so this is false until the
    // new root is in; then one histogram is requested, and the next `Update` sees true and asks
    // for none.
    const bool hadRoot = context.blocks.IsCurrent(0, context.frame);
    // The streamer is told what the masks occupy, since they share the card with the voxels. A
    // block that leaves takes its mask along.
    for (int evicted : m_parts->streamer.Update(masks.GetResidentBytes()))
        masks.Release(evicted);
    if (!hadRoot && context.blocks.IsCurrent(0, context.frame) && context.host->IsHistogramShown())
        m_parts->requests.histogram = true;

    if (m_parts->streamer.GetMode() != MaskResolution)
        return;
    // At most one block per call, which spreads the writing over many frames. A negative id means
    // that the queue is empty or a write is still under way.
    if (const int id = masks.TakeNextToSave(false); id >= 0)
        masks.Save(id, true);
}

void OctreeDriver::SetFrame(int frame)
{
    // Setting the same frame again must not throw away the masks that are loaded for it.
    if (frame == m_parts->context.frame)
        return;
    // Releasing saves unsaved labels, which belong to the old time frame, so it has to happen
    // before the frame changes. The voxel blocks may stay: each bears the frame it was loaded for,
    // and `IsCurrent` tells old from new.
    m_parts->masks.ReleaseAll();
    m_parts->context.frame = frame;
}

int OctreeDriver::GetCountOfMissingBlock() const { return m_parts->streamer.GetMissingCount(); }

bool OctreeDriver::CanKeyFramingProceed() const
{
    return !m_parts->streamer.IsWaiting() && m_parts->painter.AreLooksFinal();
}

// An empty set keeps nothing, so even the root goes.
void OctreeDriver::ClearCache() { ReduceCacheByIDs({}); }

void OctreeDriver::ReduceCacheByIDs(const std::set<uint64_t>& ids)
{
    for (int evicted : m_parts->context.blocks.EvictIf([&](int id) { return !ids.contains(id); }))
        m_parts->masks.Release(evicted);
}

int64_t OctreeDriver::GetMaxCachedBlockCount() const
{
    // `EditMasks` tests the same flag to decide whether edits go to the mask octree. Without a
    // renderer the streamer is told false.
    const DenseVoxelRenderer* renderer = m_parts->context.renderer;
    return m_parts->streamer.GetMaxBlockCount(renderer && renderer->GetMaskDisabled());
}

VolumeTexture* OctreeDriver::GetNodeByID(int id)
{
    return m_parts->context.tree.Contains(id) ? &m_parts->context.blocks.TextureOf(id) : nullptr;
}

void OctreeDriver::SetResolutionMode(int mode)
{
    // Any number that names neither of the two other modes falls back to `FixedResolution`; 7, for
    // example, is treated like 1.
    m_parts->streamer.SetMode(mode == AdaptiveResolution || mode == MaskResolution ? ResolutionMode(mode)
                                                                                   : FixedResolution);
}

bool OctreeDriver::GetIsLevelFixed() const { return m_parts->streamer.IsLevelFixed(); }

int OctreeDriver::GetFixedLevel() const { return m_parts->streamer.GetFixedLevel(); }

void OctreeDriver::SetForceHighRes(bool force) { m_parts->forceHighRes = force; }

void OctreeDriver::SetRoi(glm::vec3 min, glm::vec3 max)
{
    m_parts->context.roi = {min, max};
    m_parts->streamer.RestrictToRoi();
}

void OctreeDriver::SetFakeHeadPosition(const glm::vec3& position) { m_parts->context.fakeHeadPosition = position; }

void OctreeDriver::SetUseFakeHeadPosition(bool use) { m_parts->context.useFakeHeadPosition = use; }

void OctreeDriver::SetUseHeadClipping(bool use) { m_parts->context.useHeadClipping = use; }

bool OctreeDriver::GetUseHeadClipping() const { return m_parts->context.useHeadClipping; }

// Drawing

void OctreeDriver::Draw(unsigned int depthTexture, bool multisampled, ZR::Camera* camera)
{
    Parts& parts = *m_parts;
    // While the orthogonal patches stand in for the volume, this call returns before the edits and
    // measurements too, so those requests stay pending.
    if (!camera || !parts.context.CanDraw() || parts.painter.m_patches.enabled)
        return;
    // Kept for code that needs a viewpoint outside a draw; `InitWithHost` hands it on to the next
    // project.
    parts.context.camera = *camera;
    parts.context.renderer->SetVolumeExtent(parts.context.GetRoot().box.Size());

    const glm::vec3 eye = parts.painter.EyeOf(*camera);
    std::vector<TreeNode> nodes = parts.streamer.CollectResident(eye);
    if (GetIsLevelFixed())
    {
        // At a fixed level, whatever is not about to be drawn only takes up memory. It is evicted
        // before the masks are edited, so that no edit goes to a block that is then dropped.
        std::set<uint64_t> drawn;
        for (const TreeNode& node : nodes)
            drawn.insert(node.id);
        ReduceCacheByIDs(drawn);
    }
    // Edits precede the drawing, so a stroke already shows in the frame that applies it.
    parts.EditMasks(nodes);

    if (parts.forceHighRes && !GetIsLevelFixed())
    {
        // `CollectFinest` waits for its blocks, which can change what is resident. The nodes are
        // therefore collected anew afterwards, for the measurement below. At a fixed level the
        // wish for high resolution has no effect.
        parts.painter.DrawVolume(*camera, depthTexture, multisampled, parts.streamer.CollectFinest(eye), true);
        nodes = parts.streamer.CollectResident(eye);
    }
    else
    {
        parts.painter.DrawVolume(*camera, depthTexture, multisampled, nodes, false);
    }
    parts.measurements.ServeOneRequest(nodes);
}

void OctreeDriver::Parts::EditMasks(std::span<const TreeNode> nodes)
{
    DenseVoxelRenderer& editor = *context.renderer;
    // With no edit, stroke or dilation at hand, the permission given by
    // `ResetMaskRasterUpdated(false)` is withdrawn, so that it does not linger until some later
    // edit.
    if (!editor.HasPendingEdit() && !editor.HasQueuedStrokes() && editor.GetDilationState() == MaskEditor::DilationIdle)
        return masks.AllowEdit(false);

    // Planes and thresholds have to reach the editor before any of the passes below, which work
    // with the values set last.
    editor.SetCutPlanes(context.cutPlanes.GetUsed());
    editor.SetPaintVisibility(context.host->IsPaintMode() && !ConfigManager::GetBoolVariable("maskBlank"),
                              context.GetRender()->GetNativeThresholds(context.project.GetChannelCount()));
    if (editor.GetMaskDisabled())
        masks.ApplyEdit(nodes);

    // Pairs each node's box, taken relative to the root's box, with the texture that holds its
    // voxels, so the passes can read the volume block by block.
    std::vector<MaskEditor::DataBlock> blocks;
    for (const TreeNode& node : nodes)
        blocks.push_back({node.box.Within(context.GetRoot().box), context.blocks.TextureOf(node.id).GetTextureID()});
    editor.SetDilationRegions(std::move(blocks));
    editor.RunMaskPasses();
    if (editor.HasQueuedStrokes())
    {
        editor.PaintQueuedStrokes();
        // Strokes change which voxels belong to a mask, so whatever was measured by mask is out of
        // date. As each `Draw` serves one request, the three results arrive over several frames.
        requests.histogram = requests.colocalisation = requests.maskVolumes = true;
    }
    // The list holds bare texture ids, and an eviction before the next draw may free those
    // textures.
    editor.SetDilationRegions({});
}

void OctreeDriver::OnDrawFinish()
{
    DenseVoxelRenderer* editor = m_parts->context.renderer;
    if (!editor || !editor->GetMaskDisabled())
        return;
    // A requested pass lasts for one drawn frame. This call turns it on and permits editing, the
    // next `Draw` runs with it, and the call after that draw turns it off. A request made in the
    // meantime is tested first, so it keeps the pass active for one more frame.
    if (editor->IsWholeVolumePassRequested())
    {
        editor->SetWholeVolumePassRequested(false);
        editor->SetWholeVolumePassActive(true);
        ResetMaskRasterUpdated(false);
    }
    else if (editor->IsWholeVolumePassActive())
    {
        editor->SetWholeVolumePassActive(false);
    }
}

glm::mat4 OctreeDriver::GetColorMatrix() const
{
    return m_parts->context.renderer ? m_parts->context.renderer->GetColorMatrix() : glm::mat4(1);
}

unsigned int OctreeDriver::GetValueAtPosition(unsigned int frame, int channel, glm::vec3 position)
{
    ProjectIO::Project& project = m_parts->context.project;
    const BlockTree& tree = m_parts->context.tree;
    // `std::cmp_greater_equal` compares the unsigned frame with the count by value, without a sign
    // conversion. The test for node 0 catches a driver that has no project yet.
    if (!tree.Contains(0) || std::cmp_greater_equal(frame, project.GetFrameCount()) || channel < 0 ||
        channel >= project.GetChannelCount())
        return 0;

    const glm::ivec3 blockSize = project.GetBlockSize();
    // The size of the whole volume in finest voxels: each level doubles x and y, and z only in a
    // tree with eight children per node. Blocks of 128 x 128 x 128 and height 2 give 512 x 512 x
    // 512 there, and 512 x 512 x 128 otherwise.
    const glm::vec3 extent =
        blockSize << glm::ivec3(glm::ivec2(tree.GetHeight()), tree.GetTreeK() == 8 ? tree.GetHeight() : 0);
    // Moves the origin from the centre to the corner and rounds down to a voxel index. With an
    // extent of 512, -256 becomes 0 and 255.9 becomes 511.
    position = glm::floor(position + 0.5f * extent);
    // Tests the middle of the voxel, which cannot lie on a face between two blocks. Index 256 is
    // tested at 256.5, so it belongs to the block that starts at 256 and not to the one that ends
    // there.
    const auto holdsPosition = [&](const TreeNode& node) { return node.box.DistanceTo(position + 0.5f) < 0; };

    TreeNode node{0, {glm::vec3(0), extent}};
    // The descent below relies on this test: once the root holds the voxel, one of the children
    // does at every level, so the result of `find_if` can be dereferenced. A NaN would be in no
    // box and has no integer value.
    if (glm::any(glm::isnan(position)) || !holdsPosition(node))
        return 0;
    while (tree.HasChildren(node.id))
    {
        const BlockTree::Children children = tree.ChildrenOf(node);
        node = *std::ranges::find_if(children, holdsPosition);
    }

    // Reads the leaf from the project, not from the card, so the answer depends neither on what is
    // resident nor on the time frame being shown.
    const Raster block = project.GetBlockSynchronous(int(frame), node.id, {}, true);
    // Leaves have full resolution, so the offset from the block's corner is the index in it: 300
    // in a block that starts at 256 is voxel 44.
    const glm::ivec3 voxel = position - node.box.min;
    if (!block.Valid() || !block.Contains(voxel, glm::ivec3(1)))
        return 0;
    return DispatchComponentType(block.GetComponentType(), [&]<class T>() {
        // Channels are interleaved along a row. With three channels, channel 2 of voxel 10 is
        // element 32.
        const double value = block.Row<T>(voxel.y, voxel.z)[voxel.x * block.GetChannelCount() + channel];
        // Negative values and NaN both fail the comparison and give 0. Larger values are capped
        // before the cast, which would be undefined beyond the range, and fractions are cut off,
        // so 2.7 gives 2.
        return value > 0 ? static_cast<unsigned int>(std::min<double>(value, UINT32_MAX)) : 0u;
    });
}

ZR::FrameBuffer* OctreeDriver::RenderSlice(const glm::mat4& view, const glm::mat4& projection, bool useBrightness)
{
    return m_parts->context.CanDraw() ? m_parts->painter.RenderSlice({view, projection}, useBrightness) : nullptr;
}

void OctreeDriver::EnableOrthogonalPatches(bool enable)
{
    // Set the size with `SetOrthogonalPatches` after this call, not before, because switching
    // either way puts it back to 0.
    m_parts->painter.m_patches.enabled = enable;
    m_parts->painter.m_patches.size = 0;
}

bool OctreeDriver::GetIsOrthogonalPatchesEnabled() const { return m_parts->painter.m_patches.enabled; }

void OctreeDriver::SetOrthogonalPatches(const glm::vec3& center, const glm::mat4& transform, float size)
{
    // The assignment replaces the whole structure, so the present switch is passed through to keep
    // it.
    m_parts->painter.m_patches = {GetIsOrthogonalPatchesEnabled(), center, transform, size};
}

void OctreeDriver::RenderOrthogonalPatches()
{
    if (GetIsOrthogonalPatchesEnabled() && m_parts->context.CanDraw())
        m_parts->painter.RenderPatches();
}

// Cut planes

void OctreeDriver::Parts::SwitchCutPlaneOption(bool enable, bool share)
{
    RenderSchemes::Render* render = context.GetRender();
    // Returning when nothing changes also keeps the host from being told again for each step while
    // a plane is dragged.
    if (!render || render->IsOptionEnabled("CUT_PLANE") == enable)
        return;
    render->EnableOption("CUT_PLANE", enable, false);
    if (share)
        context.host->OnVariantChanged(*render);
}

void OctreeDriver::SetCutPlaneObject(const glm::vec4& plane, bool share)
{
    // Only the context learns of the plane here; unlike `ResetCutplane` and `RemoveCutplane`, this
    // does not upload the list to the renderer.
    m_parts->SwitchCutPlaneOption(true, share);
    m_parts->context.cutPlanes.SetSelected(plane);
}

void OctreeDriver::ResetCutplane(bool share)
{
    // `share` decides more than the notice to the host: without it the planes go, but the render's
    // option stays as it is.
    m_parts->context.cutPlanes.Clear();
    UploadCutPlanes();
    if (share)
        m_parts->SwitchCutPlaneOption(false, true);
}

void OctreeDriver::RemoveCutplane(int index)
{
    m_parts->context.cutPlanes.Remove(index);
    UploadCutPlanes();
}

void OctreeDriver::SelectCutplaneIndex(int index) { m_parts->context.cutPlanes.Select(index); }

// Wraps around, so from the last slot, 9, it goes to (9 + 1) % 10 = 0.
void OctreeDriver::NextCutplane() { SelectCutplaneIndex((GetCutplaneIndex() + 1) % CutPlaneList::k_slotCount); }

void OctreeDriver::PreviousCutplane() { SelectCutplaneIndex(GetCutplaneIndex() - 1); }

int OctreeDriver::GetCutplaneIndex() const { return m_parts->context.cutPlanes.GetSelected(); }

int OctreeDriver::GetCutPlaneCount() const { return m_parts->context.cutPlanes.GetCount(); }

std::vector<glm::vec4> OctreeDriver::GetCutPlaneList() const { return m_parts->context.cutPlanes.GetAll(); }

void OctreeDriver::UploadCutPlanes()
{
    if (m_parts->context.renderer)
        m_parts->context.renderer->SetCutPlanes(m_parts->context.cutPlanes.GetUsed());
}

// Measurements

void OctreeDriver::SetCreateHistogram(bool create, int mode, bool option)
{
    VolumeMeasurements::Requests& requests = m_parts->requests;
    // A pending request keeps its mode and cannot be called off by passing false.
    if (requests.histogram)
        return;
    // Mode and option are stored even when `create` is false. `Update` and `EditMasks` raise only
    // the flag and leave those two fields as they were set here.
    requests.histogram = create;
    requests.histogramMode =
        mode > PlainHistogram && mode <= IntensityListHistogram ? HistogramMode(mode) : PlainHistogram;
    requests.histogramOfMask = option;
}

void OctreeDriver::ResetHistogram()
{
    VolumeMeasurements::Results& results = m_parts->results;
    // With two channels this gives 0, 0, -1, -1, so a reader can tell a missing channel from a
    // dark one.
    for (int channel = 0; channel < 4; ++channel)
        results.averageIntensities[channel] = channel < m_parts->context.project.GetChannelCount() ? 0 : -1;
    results.porosity = 0;
    // Keeps the full number of bins, so a reader that indexes them finds zeros and not an empty
    // list.
    results.histogram.assign(VolumeMeasurements::k_binCount, glm::vec4(0));
}

void OctreeDriver::SetAutoWindowSaturatedPercentage(const glm::vec2& percentage)
{
    const bool leavesNothing = percentage.x + percentage.y >= 1;
    m_parts->requests.autoWindowSaturated =
        leavesNothing ? glm::vec2(std::min(percentage.x, percentage.y)) : percentage;
}

std::vector<uint16_t> OctreeDriver::GetMaskedTags() const
{
    std::vector<uint16_t> ids;
    // Starts at 1, so 0 is never reported as a mask. The ids come out in ascending order.
    for (size_t id = 1; id < MaskEditor::k_labelCount; ++id)
    {
        if (m_parts->results.maskVolumes[id] > 0)
            ids.push_back(uint16_t(id));
    }
    return ids;
}

void OctreeDriver::ResetMaskedVolume()
{
    std::ranges::fill(m_parts->results.maskVolumes, 0.0f);
    // Told after the volumes are cleared, so a host that reads them back at once finds zeros.
    m_parts->context.host->OnMaskedVolumesChanged();
}

std::vector<glm::vec4> OctreeDriver::GetHistogram() const { return m_parts->results.histogram; }

glm::vec4 OctreeDriver::GetAverageIntensities() const { return m_parts->results.averageIntensities; }

float OctreeDriver::GetPorosity() const { return m_parts->results.porosity; }

std::vector<uint16_t> OctreeDriver::GetIntensityList() const { return m_parts->results.intensities; }

glm::vec2 OctreeDriver::GetColocCoeff() const { return m_parts->results.colocalisation; }

float OctreeDriver::GetMaskedVolumeByID(uint16_t id) const { return m_parts->results.maskVolumes[id]; }

bool OctreeDriver::GetIsHistogramReady() const { return m_parts->results.isHistogramReady; }

void OctreeDriver::SetIsHistogramReady(bool ready) { m_parts->results.isHistogramReady = ready; }

bool OctreeDriver::GetIsIntensityListReady() const { return m_parts->results.isIntensityListReady; }

void OctreeDriver::SetIsIntensityListReady(bool ready) { m_parts->results.isIntensityListReady = ready; }

bool OctreeDriver::GetIsColocReady() const { return m_parts->results.isColocalisationReady; }

void OctreeDriver::SetIsColocReady(bool ready) { m_parts->results.isColocalisationReady = ready; }

// Also true when `EditMasks` raised the request after a stroke, not only when a caller did.
bool OctreeDriver::GetCalculateColoc() const { return m_parts->requests.colocalisation; }

void OctreeDriver::SetCalculateColoc(bool calculate) { m_parts->requests.colocalisation = calculate; }

bool OctreeDriver::GetGetIntenVsDis() const { return m_parts->requests.rayProfiles; }

void OctreeDriver::SetGetIntenVsDis(bool get) { m_parts->requests.rayProfiles = get; }

void OctreeDriver::SetCountVolume(bool count) { m_parts->requests.maskVolumes = count; }

void OctreeDriver::SetMaskID(uint16_t id) { m_parts->requests.maskID = id; }

void OctreeDriver::SetCullMask(bool cull) { m_parts->requests.cullMask = cull; }

// The mask octree

void OctreeDriver::ResetMaskRasterUpdated(bool value) { m_parts->masks.AllowEdit(!value); }

std::unordered_set<int> OctreeDriver::GetUpdatedMaskIDs() const { return m_parts->masks.GetUpdated(); }

// Only queues. Outside `MaskResolution`, `Update` returns before it takes anything, so a caller
// has to fetch ids with `GetNextMaskBlockToSave` and pass them to `SaveMaskBlock`, or flush.
void OctreeDriver::SaveUpdatedMaskBlocks() { m_parts->masks.QueueUpdated(); }

int OctreeDriver::GetNextMaskBlockToSave(bool force) { return m_parts->masks.TakeNextToSave(force); }

void OctreeDriver::SetIsSavingMaskBlock(bool saving) { m_parts->masks.SetSaving(saving); }

void OctreeDriver::SaveMaskBlock(int id, bool inBackground) { m_parts->masks.Save(id, inBackground); }

void OctreeDriver::FlushMaskBlocks() { m_parts->masks.Flush(); }

std::unordered_set<int> OctreeDriver::GetBlockIDsForDownSample() const
{
    return m_parts->masks.GetQueuedForDownSample();
}

void OctreeDriver::ClearBlockIDsForDownSample() { m_parts->masks.ClearQueuedForDownSample(); }

void OctreeDriver::DownSampleMaskBlocks(std::unordered_set<int> ids, bool saveInBackground)
{
    m_parts->masks.DownSample(std::move(ids), saveInBackground);
}

void OctreeDriver::ClearMaskNodes() { m_parts->masks.ReleaseAll(); }

VolumeTexture OctreeDriver::GetMaskOctreeVoxelGrid(unsigned int id) const
{
    // A node whose labels are not loaded gives an empty texture, with id 0; nothing is read from
    // the file here.
    const VolumeTexture* labels = m_parts->masks.Find(int(id));
    return labels ? *labels : VolumeTexture();
}

VolumeTexture OctreeDriver::GetMaskBlockFromFile(int id) { return m_parts->masks.ReadFromFile(id); }

boost::filesystem::path OctreeDriver::GetMaskOctreePath() const
{
    return m_parts->context.project.GetMaskFile().GetPath();
}

void OctreeDriver::AppendMaskBlock(int id) { m_parts->masks.Append(id); }

uint64_t OctreeDriver::GetOctreeBlockOffsetByID(int id) const
{
    // Looks up the node for the current time frame, so the answer changes with `SetFrame`. An
    // offset of 0 means that no payload was found; the check reports it, and the caller gets 0.
    const uint64_t offset = m_parts->context.project.GetMaskFile().GetPayloadOffset(m_parts->context.frame, id);
    return QZCHECK(offset != 0, "Mask block meta data is corrupted.") ? offset : 0;
}
