/*
 * Runs compute shaders over the voxels of octree nodes and turns their counters into histograms,
 * colocalisation shares, mask volumes and ray profiles, or applies a cull to the mask labels.
 * `ServeOneRequest` picks one pending request, and its method calls `Prepare` first, since that
 * makes the program current, then sets its own uniforms and sends the nodes through `Dispatch`.
 * Except for ray profiles and culling, this goes through `CountVolumes`, which weighs counts by
 * voxel volume so that nodes of different levels add up. Requests come from `m_requests`, and one
 * whose flag stays set is served again by a later call.
 */
#include "foundation/voxels/octree/volumemeasurements.h"

#include "foundation/voxels/octree/histogramanalysis.h"
#include "foundation/voxels/raycasting/counterbuffer.h"
#include "zrframework/zrgl/zrgl.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Storage-buffer bindings, as the shaders declare them.
constexpr int k_profileBinding = 1;
constexpr int k_colocalisationBinding = 2;
constexpr int k_countBinding = 3;
constexpr int k_histogramBinding = 4;
// An image unit, not a storage-buffer binding: the two are numbered apart, so it does not clash
// with the 2 above.
constexpr int k_cullImage = 2;

/// 32 MiB, well within what every driver allows a storage buffer. Larger jobs take several.
constexpr size_t k_mostCounters = 8 << 20;

constexpr int k_mostIntervals = 512;
constexpr int k_intervalsPerVoxel = 4;
constexpr int k_extraRays = 24;
// In this order: the sum of values, the count of visible voxels, the count of voxels.
constexpr size_t k_countersPerInterval = 3;

// Their product, summed over the voxels of one interval, must fit a counter.
constexpr float k_profileValueScale = 16 * 255;
// Times the value scale of 4080 this makes 16,711,680, so a 32-bit counter has room for 257 such
// voxels.
constexpr double k_heaviestVoxel = 4096;

double VolumeOf(const glm::vec3& size) { return double(size.x) * size.y * size.z; }

/// Lets small shares show beside a large one. 0 and 1 stay as they are.
float ScaleForDisplay(double share) { return float(std::log2(share * 100 + 1) / std::log2(101.0)); }

/// Picks one of the three counters of every interval, as a list for each ray.
void AppendProfiles(std::span<const uint32_t> counters, size_t which, int intervalCount, float scale,
                    IRayProfileTarget::Profiles& profiles)
{
    // With 2 intervals and `which` 1, the first ray takes counters 1 and 4, the second 7 and 10.
    // The inner loop does not check the end, so `counters` must hold whole rays.
    for (size_t next = which; next < counters.size();)
    {
        // Each ray adds a new list, so calls for successive batches of rows line up into one
        // sequence of rays.
        for (float& sample : profiles.emplace_back(intervalCount))
        {
            sample = float(counters[next]) * scale;
            next += k_countersPerInterval;
        }
    }
}
} // namespace

// Serves at most one request per call, in this fixed order. A histogram request that stays set
// goes ahead of the others next time too.
void VolumeMeasurements::ServeOneRequest(Nodes nodes)
{
    if (m_requests.histogram)
        MeasureHistogram(nodes);
    else if (m_requests.colocalisation)
        MeasureColocalisation(nodes);
    else if (m_requests.maskVolumes)
        MeasureMaskVolumes(nodes);
    else if (m_requests.rayProfiles)
        MeasureRayProfiles(nodes);
    else if (m_requests.cullMask)
        CullMask(nodes);
}

// Sets what the programs share. Callers set their own uniforms afterwards and may override these,
// as the intensity list does with `u_useMask`.
void VolumeMeasurements::Prepare(const ZR::Program& program, bool rawData) const
{
    const RenderSchemes::Render& render = *m_context.GetRender();
    const DenseVoxelRenderer& renderer = *m_context.renderer;
    program.Use();
    program.SetUniform("u_voxels", int(VolumeUnit::Voxels));
    program.SetUniform("u_mask", int(VolumeUnit::Mask));
    program.SetUniform("u_roiITransform",
                       render.IsOptionEnabled("ROI") ? renderer.GetROIInverseTransform() : glm::mat4(1));
    program.SetUniform("u_useMask", int(m_context.host->IsRoiLocked()));
    program.SetUniform("u_maskID", uint32_t(m_requests.maskID));
    program.SetUniform("u_maskType", renderer.GetMaskDisabled() ? 1.0f : 0.0f);
    program.SetUniform("u_overlapMask", int(renderer.GetUseBitMasks()));

    // For raw data a default `Display` stands in, so that an automatic window or threshold does
    // not depend on the settings it is about to replace.
    const RenderSchemes::Render::Display display = rawData ? RenderSchemes::Render::Display() : render.GetDisplay();
    const auto setPerChannel = [&](const char* name, const glm::vec4& value) {
        // A program that does not have the uniform as a vec4 is passed over.
        if (const auto uniform = program.GetUniformInfo(name); uniform.type == ZR::Shader::ZR_FLOAT_VEC4)
            uniform.Set(value);
    };
    setPerChannel("u_intensity", display.intensity);
    setPerChannel("u_contrast", display.contrast);
    setPerChannel("u_threshold_low", display.thresholdLow);
    setPerChannel("u_threshold_high", display.thresholdHigh);
    setPerChannel("u_window_low", display.windowLow);
    setPerChannel("u_window_high", display.windowHigh);
}

void VolumeMeasurements::Dispatch(const ZR::Program& program, const TreeNode& node)
{
    const VolumeBox inVolume = node.box.Within(m_context.GetRoot().box);
    program.SetUniform("u_bbMin", inVolume.min);
    program.SetUniform("u_bbMax", inVolume.max);

    m_masks.BindFor(node.id);
    // `TextureOf` does not check that the node is resident, and adds an empty block for an unknown
    // id, so callers must pass nodes whose blocks are on the card.
    const VolumeTexture& voxels = m_context.blocks.TextureOf(node.id);
    voxels.Bind(VolumeUnit::Voxels);
    DispatchOverVoxels(voxels.GetSize());
}

/// For each of a block's counters, the volume of all voxels counted. The extra counter, which the buffer holds after
/// all the others, comes last.
std::vector<double> VolumeMeasurements::CountVolumes(const ZR::Program& program, int binding, Nodes nodes,
                                                     size_t countersPerBlock, bool withExtraCounter)
{
    // The flag adds one element when true, so `volumes.size()` is also the number of counters each
    // node takes in the buffer.
    std::vector<double> volumes(countersPerBlock + withExtraCounter);
    const glm::vec3 blockSize = m_context.project.GetBlockSize();
    while (!nodes.empty())
    {
        // As many nodes as fit the limit. One node's counters must not exceed `k_mostCounters`, or
        // the batch would be empty and the loop would not end.
        const Nodes batch = nodes.first(std::min(nodes.size(), k_mostCounters / volumes.size()));
        nodes = nodes.subspan(batch.size());

        // With 2 nodes of 3 counters and an extra one, the nodes own 0 to 2 and 3 to 5, and their
        // extras are 6 and 7, so the offset is 6.
        const size_t firstExtra = batch.size() * countersPerBlock;
        const CounterBuffer buffer(binding, batch.size() * volumes.size());
        program.SetUniform("u_offset", uint32_t(firstExtra));
        for (size_t item = 0; item < batch.size(); ++item)
        {
            // Counted within the batch, not within all nodes, to match the index by which the
            // counts are read back.
            program.SetUniform("u_listItem", int(item));
            Dispatch(program, batch[item]);
        }

        const std::vector<uint32_t> counts = buffer.Read();
        for (size_t item = 0; item < batch.size(); ++item)
        {
            // Blocks have the same number of voxels at every level, so a node twice as long on
            // each axis has voxels of 8 times the volume.
            const double voxelVolume = VolumeOf(batch[item].box.Size() / blockSize);
            for (size_t counter = 0; counter < countersPerBlock; ++counter)
                volumes[counter] += counts[item * countersPerBlock + counter] * voxelVolume;
            if (withExtraCounter)
                volumes.back() += counts[firstExtra + item] * voxelVolume;
        }
    }
    return volumes;
}

void VolumeMeasurements::MeasureHistogram(Nodes nodes)
{
    // Leaves before the mode is taken, so the request and its mode both wait for nodes.
    if (nodes.empty())
        return;
    // Resetting the mode here is what makes the next pass after an automatic adjustment a plain
    // one.
    const auto mode = std::exchange(m_requests.histogramMode, OctreeDriver::PlainHistogram);
    const bool listing = mode == OctreeDriver::IntensityListHistogram;
    const int channelCount = listing ? 1 : m_context.project.GetChannelCount();
    // The list needs a bin for each label value, as `ListIntensities` takes the bin number for the
    // value itself.
    const int binCount = listing ? int(MaskEditor::k_labelCount) : k_binCount;

    const ZR::Program& program = *MaskEditor::GetHistogramProgram();
    Prepare(program, mode != OctreeDriver::PlainHistogram);
    program.SetUniform("u_channelCount", channelCount);
    program.SetUniform("u_resolution", binCount);
    program.SetUniform("u_topBin", m_context.project.GetDataType() == ProjectIO::UINT8 ? 255.0f : float(binCount - 1));
    // Must follow `Prepare`, which sets this uniform from the state of the ROI.
    if (listing)
        program.SetUniform("u_useMask", 0);
    const std::vector<double> volumes = CountVolumes(program, k_histogramBinding, nodes, channelCount * binCount, true);

    // Every voxel is in one bin of each channel.
    const double total = std::accumulate(volumes.begin(), volumes.begin() + binCount, 0.0);
    m_results.porosity = total > 0 ? float(volumes.back() / total) : 0;
    // Only `PublishHistogram` sets this again; after a listing or an adjustment it stays false.
    m_results.isHistogramReady = false;
    if (listing)
        return ListIntensities(std::span(volumes).first(binCount));

    // The volume of a voxel at full resolution, by which volumes are turned back into voxel
    // counts.
    const double finestVoxel =
        VolumeOf(m_context.GetRoot().box.Size() / glm::vec3(m_context.project.GetProjectDimensionsInUnitVoxels()));
    std::vector<std::vector<double>> shares(channelCount, std::vector<double>(k_binCount));
    std::vector<glm::vec4> voxelCounts(k_binCount, glm::vec4(0));
    // `volumes` holds all bins of channel 0, then those of channel 1, and so on. With nothing
    // counted the loop is skipped, which avoids dividing by zero and leaves all shares at 0.
    for (int i = 0; i < channelCount * k_binCount && total > 0; ++i)
    {
        shares[i / k_binCount][i % k_binCount] = volumes[i] / total;
        // Counted in finest voxels: one that is twice as long on every axis adds 8. The vec4
        // limits this to four channels.
        voxelCounts[i % k_binCount][i / k_binCount] = float(std::round(volumes[i] / finestVoxel));
    }

    // After an automatic adjustment the request stands, and the next draw gives the histogram under the new settings.
    if (mode == OctreeDriver::PlainHistogram)
        PublishHistogram(shares);
    else
        AdjustRender(mode, shares);
    // The flag is cleared before the host is called, so a request made inside the callback is not
    // lost.
    if (std::exchange(m_requests.histogramOfMask, false))
        m_context.host->OnMaskHistogram(m_requests.maskID, voxelCounts);
}

void VolumeMeasurements::ListIntensities(std::span<const double> volumes)
{
    m_results.intensities.clear();
    // Value 0 is never listed. Volumes of 5, 0, 2 and 1 give the list 2, 3.
    for (size_t value = 1; value < volumes.size(); ++value)
    {
        if (volumes[value] > 0)
            m_results.intensities.push_back(uint16_t(value));
    }
    m_requests.histogram = false;
    m_results.isIntensityListReady = true;
    m_context.host->OnIntensityListReady();
}

void VolumeMeasurements::AdjustRender(OctreeDriver::HistogramMode mode, const std::vector<std::vector<double>>& shares)
{
    const bool windowing = mode == OctreeDriver::AutoWindowHistogram;
    // Channels beyond those measured keep the full range.
    glm::vec4 low(0), high(1);
    for (int channel = 0; channel < int(shares.size()); ++channel)
    {
        // A window has both ends found; a threshold has only its lower end found, and the upper
        // stays at the last bin, which becomes 1 below.
        const glm::ivec2 bins = windowing ? FindAutoWindow(shares[channel], m_requests.autoWindowSaturated)
                                          : glm::ivec2(FindAutoThreshold(shares[channel]), k_binCount - 1);
        low[channel] = float(bins.x) / (k_binCount - 1);
        high[channel] = float(bins.y) / (k_binCount - 1);
    }

    RenderSchemes::Render& render = *m_context.GetRender();
    if (windowing)
        render.SetWindows(low, high, int(shares.size()));
    else
        render.SetThresholds(low, high, int(shares.size()));
    m_context.host->OnParametersChanged(render);
}

void VolumeMeasurements::PublishHistogram(const std::vector<std::vector<double>>& shares)
{
    m_results.histogram.assign(k_binCount, glm::vec4(0));
    // -1 marks the channels that were not measured.
    m_results.averageIntensities = glm::vec4(-1);
    for (int channel = 0; channel < int(shares.size()); ++channel)
    {
        double average = 0;
        for (int bin = 0; bin < k_binCount; ++bin)
        {
            // The mean bin number, taken from the unscaled shares: half the volume in bin 10 and
            // half in bin 30 gives 20.
            average += bin * shares[channel][bin];
            // Only the drawn curve is scaled: a bin with a hundredth of the volume shows at
            // log2(2) / log2(101), about 0.15.
            m_results.histogram[bin][channel] = ScaleForDisplay(shares[channel][bin]);
        }
        m_results.averageIntensities[channel] = float(average);
    }
    m_requests.histogram = false;
    m_results.isHistogramReady = true;
}

void VolumeMeasurements::MeasureColocalisation(Nodes nodes)
{
    // Kept to the four components a voxel can have.
    const glm::ivec2 channels = glm::clamp(m_context.host->GetColocChannels(), 0, 3);
    const ZR::Program& program = *MaskEditor::GetColocalProgram();
    Prepare(program, false);
    program.SetUniform("u_chn1", channels.x);
    program.SetUniform("u_chn2", channels.y);
    const std::vector<double> volumes = CountVolumes(program, k_colocalisationBinding, nodes, 3);

    // The first counter is the part common to both wholes: volumes of 2, 8 and 4 give 0.25 and
    // 0.5. An empty whole gives 0, so a call without nodes still completes with two zeros.
    const auto shareOf = [&](double whole) { return whole > 0 ? float(volumes[0] / whole) : 0.0f; };
    m_results.colocalisation = {shareOf(volumes[1]), shareOf(volumes[2])};
    m_requests.colocalisation = false;
    m_results.isColocalisationReady = true;
}

void VolumeMeasurements::MeasureMaskVolumes(Nodes nodes)
{
    const ZR::Program& program = *MaskEditor::GetCountProgram();
    Prepare(program, false);
    // One counter per label, so the index in `maskVolumes` is the label. Without nodes all volumes
    // are 0.
    const std::vector<double> volumes = CountVolumes(program, k_countBinding, nodes, MaskEditor::k_labelCount);

    m_results.maskVolumes.assign(volumes.begin(), volumes.end());
    // Cleared before the host is told, so that a callback can ask for a new count.
    m_requests.maskVolumes = false;
    m_context.host->OnMaskedVolumesChanged();
    m_context.host->OnMasksCounted();
}

/// Sizes the grid of rays for the coarsest voxels drawn, and returns the number of intervals along each.
int VolumeMeasurements::PrepareRays(IRayProfileTarget& rays, int coarsestLevel) const
{
    // How many finest voxels a voxel of this level spans along a halved axis: two levels above the
    // finest it is 4.
    const float coarseness = std::exp2(float(m_context.tree.GetHeight() - coarsestLevel));
    const glm::vec3 voxelSize = m_context.project.GetVoxelSize();
    const glm::vec2 grid = rays.ComputeRayGridSize(coarseness * voxelSize);

    // The box is widened by rays that the median filter will use up.
    if (grid.x <= float(rays.GetMaxRaysPerSide() - (m_context.project.GetMedianFilterSize() / 2 + 1)))
    {
        const glm::mat4 box = rays.GetTransform();
        // Adds rays at the same spacing: 96 rays become 120 in a box 1.25 times as wide. The y
        // axis, along which the rays run, keeps its length.
        const float widening = (grid.x + k_extraRays) / grid.x;
        // Hands over the box as it was, before `SetTransform` replaces it.
        rays.SetPendingTransform(true, box);
        rays.SetTransform(glm::scale(box, {widening, 1, widening}));
        rays.SetRayGridSize(grid + float(k_extraRays));
    }

    // Column 1 is half the box's extent along the rays. Dividing by the voxel size before taking
    // the length gives voxels for a slanted box too.
    const float voxelsHigh = 2 * glm::length(glm::vec3(rays.GetTransform()[1]) / voxelSize);
    // With a `treeK` of 4, z is not halved, so the count is not reduced. With 8, 100 voxels at
    // coarseness 2 get 200 intervals.
    const float intervals = k_intervalsPerVoxel * voxelsHigh / (m_context.tree.GetTreeK() == 8 ? coarseness : 1);
    // Limited before the conversion to int, which so cannot overflow. There is always at least one
    // interval.
    return intervals > 1 ? int(std::round(std::min(intervals, float(k_mostIntervals)))) : 1;
}

void VolumeMeasurements::MeasureRayProfiles(Nodes nodes)
{
    IRayProfileTarget* rays = m_context.host->GetRayCaster();
    // The request waits only if there is a ray caster but no nodes yet; without a ray caster it is
    // dropped.
    m_requests.rayProfiles = rays && nodes.empty();
    if (!rays || nodes.empty())
        return;

    const BlockTree& tree = m_context.tree;
    // Relies on ids growing with the level, so that the smallest id is on the coarsest level.
    const auto [coarsest, finest] = std::ranges::minmax(nodes, {}, &TreeNode::id);
    const int intervalCount = PrepareRays(*rays, tree.LevelOf(coarsest.id));
    // Read after `PrepareRays`, which may enlarge the grid. At least one ray per side also keeps
    // `countersPerRow` above 0 for the division below.
    const glm::ivec2 grid = glm::max(glm::ivec2(rays->GetRayGridSize()), 1);
    const int channelCount = m_context.project.GetChannelCount();

    const ZR::Program& program = *MaskEditor::GetIntenVsDisProgram();
    Prepare(program, false);
    // Inverted in double precision and only then rounded to float.
    program.SetUniform("u_boxITransform", glm::mat4(glm::inverse(glm::dmat4(rays->GetTransform()))));
    program.SetUniform("u_objectDimensions", m_context.GetRoot().box.Size());
    program.SetUniform("u_planeRes", glm::vec2(grid));
    program.SetUniform("u_disIntervalCount", intervalCount);
    program.SetUniform("u_valueScale", k_profileValueScale);
    // The mean over the channels present: two channels give weights of 0.5, 0.5, 0 and 0.
    program.SetUniform("u_weights", glm::vec4(glm::lessThan(glm::ivec4(0, 1, 2, 3), glm::ivec4(channelCount))) /
                                        float(channelCount));

    IRayProfileTarget::Profiles sums, visibleCounts, counts;
    const size_t countersPerRow = size_t(grid.x) * intervalCount * k_countersPerInterval;
    // With 200 rays of 512 intervals a row takes 307,200 counters, so 27 rows make a batch. A row
    // beyond the limit still gets a batch of its own.
    const int rowsPerBatch = int(std::max<size_t>(k_mostCounters / countersPerRow, 1));
    for (int firstRow = 0; firstRow < grid.y; firstRow += rowsPerBatch)
    {
        // The end is exclusive, and the last batch may be shorter.
        const glm::ivec2 rows(firstRow, std::min(firstRow + rowsPerBatch, grid.y));
        const CounterBuffer buffer(k_profileBinding, (rows.y - rows.x) * countersPerRow);
        program.SetUniform("u_rows", rows);
        // Every batch goes over all nodes again, as its rays may cross any of them.
        for (const TreeNode& node : nodes)
        {
            // The number of voxels of the finest level among `nodes` that this one stands for:
            // with a `treeK` of 8, two levels up makes 64.
            const double weight = std::pow(tree.GetTreeK(), tree.LevelOf(finest.id) - tree.LevelOf(node.id));
            // Capped so that the counters do not overflow: 4096 is reached four levels up with a
            // `treeK` of 8, six with 4.
            program.SetUniform("u_voxelWeight", uint32_t(std::min(weight, k_heaviestVoxel)));
            Dispatch(program, node);
        }

        const std::vector<uint32_t> counters = buffer.Read();
        // The factor comes to 1/16, which leaves the sums on a scale where full value is 255.
        AppendProfiles(counters, 0, intervalCount, 255 / k_profileValueScale, sums);
        AppendProfiles(counters, 1, intervalCount, 1, visibleCounts);
        AppendProfiles(counters, 2, intervalCount, 1, counts);
    }
    rays->SetRayProfiles(sums, visibleCounts, counts);
}

void VolumeMeasurements::CullMask(Nodes nodes)
{
    const DenseVoxelRenderer& renderer = *m_context.renderer;
    const auto [low, high] = m_context.GetRender()->GetNativeThresholds(m_context.project.GetChannelCount());
    const ZR::Program& program = *MaskEditor::GetMaskProgram();
    Prepare(program, false);
    program.SetUniform("u_cullPaint", 1);
    program.SetUniform("u_cullValue", int(renderer.ToLabel(m_requests.maskID)));
    program.SetUniform("u_nativeThresholdLow", low);
    program.SetUniform("u_nativeThresholdHigh", high);
    program.SetUniform("u_rasterSize", m_context.project.GetBlockSize());

    const bool inOctree = renderer.GetMaskDisabled();
    const VolumeTexture dense = renderer.GetMaskTexture();
    for (const TreeNode& node : nodes)
    {
        // In the octree each node has its own label texture; otherwise all nodes write to the one
        // dense texture.
        const VolumeTexture* labels = inOctree ? m_masks.Load(node.id) : &dense;
        if (!labels)
            continue;
        // Bound as layered, so the shader can write to every slice and not just one.
        glBindImageTexture(k_cullImage, labels->GetTextureID(), 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_R16);
        Dispatch(program, node);
        // Notes the node for `QueueUpdated`, which is called once after all nodes are done.
        if (inOctree)
            m_masks.MarkUpdated(node.id);
    }

    m_requests.cullMask = false;
    if (inOctree)
        m_masks.QueueUpdated();
    else
        m_context.host->OnDenseMaskCulled();
}
