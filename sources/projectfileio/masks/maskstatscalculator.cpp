/*
 * Gathers the volume's voxel values under each mask id and turns them into statistics and CSV
 * rows. `Calculate` claims the run through the status and calls `Measure`, which picks the octree
 * or a region as its `MaskSource` and walks the leaf blocks that the source's box touches. For
 * each, `Accumulate` adds the masked voxels to one `Moments` per id, and `ToStat` makes the final
 * figures of those. Status, stop flag and progress are atomics and the results sit behind a mutex,
 * so other threads can follow a run.
 */
#include "projectfileio/masks/maskstatscalculator.h"

#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/voxeldispatch.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/masks/maskoctreereader.h"
#include "projectfileio/projectimplinterface.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>

#include <bit>
#include <cmath>
#include <stdexcept>

namespace
{
// Pointers to the `MaskStat` members of one channel, which let `ToStat` and `FormatRow` loop over
// channels although each has members of its own.
struct ChannelFields
{
    double MaskStat::*min;
    double MaskStat::*max;
    double MaskStat::*sum;
    double MaskStat::*mean;
    double MaskStat::*sumOfSquares;
    double MaskStat::*variance;
};

// Row c belongs to component c of the `Moments` vectors. Both have four, so a channel count must
// not exceed 4.
constexpr ChannelFields k_channelFields[] = {
    {&MaskStat::minR, &MaskStat::maxR, &MaskStat::sumR, &MaskStat::meanR, &MaskStat::sumSqrsR, &MaskStat::varianceR},
    {&MaskStat::minG, &MaskStat::maxG, &MaskStat::sumG, &MaskStat::meanG, &MaskStat::sumSqrsG, &MaskStat::varianceG},
    {&MaskStat::minB, &MaskStat::maxB, &MaskStat::sumB, &MaskStat::meanB, &MaskStat::sumSqrsB, &MaskStat::varianceB},
    {&MaskStat::minA, &MaskStat::maxA, &MaskStat::sumA, &MaskStat::meanA, &MaskStat::sumSqrsA, &MaskStat::varianceA}};

/// The running sums of one mask. Values are summed as differences from the first, or the variance of a bright and
/// even mask would be lost to rounding.
struct Moments
{
    void Add(const glm::dvec4& value, glm::ivec3 voxel)
    {
        // Starting from the first value matters for the minimum too: from 0 it could never rise to
        // that of a mask with positive values.
        if (count++ == 0)
            first = min = max = value;
        min = glm::min(min, value);
        max = glm::max(max, value);
        const glm::dvec4 difference = value - first;
        differences += difference;
        squaredDifferences += difference * difference;
        positions += glm::i64vec3(voxel);
    }

    // Needs at least one voxel, as it divides by the count; `Measure` skips the ids that have
    // none.
    MaskStat ToStat(int id, int channels, glm::dvec3 extent, glm::dvec3 voxelSize) const
    {
        const auto n = static_cast<double>(count);
        MaskStat stat{.maskId = id, .voxelCount = count, .numChannels = channels};
        stat.voxelVolumes = n * voxelSize.x * voxelSize.y * voxelSize.z;
        // A voxel's centre is at its index plus 0.5. On an axis of 10 voxels, a mask of voxels 4
        // and 5 gives 9 + 2 * (0.5 - 5) = 0, the centre of the volume.
        stat.voxelPositionsFromCenterSum = (glm::dvec3(positions) + n * (0.5 - extent / 2.0)) * voxelSize;
        stat.centroidX = stat.voxelPositionsFromCenterSum.x / n;
        stat.centroidY = stat.voxelPositionsFromCenterSum.y / n;
        stat.centroidZ = stat.voxelPositionsFromCenterSum.z / n;

        for (int c = 0; c < channels; ++c)
        {
            const ChannelFields& field = k_channelFields[c];
            stat.*field.min = min[c];
            stat.*field.max = max[c];
            // Undoes the shift by the first value. For 10, 12 and 14 the differences add up to 6
            // and their squares to 20, so the sum is 6 + 3 * 10 = 36, the sum of squares 20 + 10 *
            // (12 + 30) = 440 and the variance (20 - 36 / 3) / 3, about 2.67.
            stat.*field.sum = differences[c] + n * first[c];
            stat.*field.mean = stat.*field.sum / n;
            stat.*field.sumOfSquares = squaredDifferences[c] + first[c] * (2 * differences[c] + n * first[c]);
            // Rounding can leave a tiny negative number, of which `FormatRow` would take the
            // square root.
            stat.*field.variance = std::max((squaredDifferences[c] - differences[c] * differences[c] / n) / n, 0.0);
        }
        return stat;
    }

    uint64_t count = 0;
    glm::dvec4 first{0}, min{0}, max{0}, differences{0}, squaredDifferences{0};
    glm::i64vec3 positions{0};
};

/// Where the masks of a calculation come from.
struct MaskSource
{
    /// In full-resolution voxels from the corner.
    VoxelBox box;
    // Tells `Accumulate` to take a mask voxel as a set of bits instead of one id.
    bool hasBitMasks = false;
    /// R16 for the part of a leaf that lies in the box, or nothing if no mask can be there.
    std::function<std::optional<Raster>(int node, const VoxelBox& part)> read;
};

MaskSource OctreeMasks(const ProjectIO::Project& project)
{
    const auto read = [project](int node, const VoxelBox&) -> std::optional<Raster> {
        // Having no mask lets `Measure` skip loading the volume's block. An unreadable file is not
        // blank, so it ends in an invalid raster, on which `Measure` throws.
        if (project.GetMaskFile().IsBlank(0, node))
            return std::nullopt;
        return MaskOctreeReader(project).GetAlignedBlock(0, node);
    };
    return {{glm::ivec3(0), project.GetProjectDimensionsInUnitVoxels()}, false, read};
}

/// Older projects hold masks of 8 bits, whose ids must not be scaled.
Raster WidenMask(const Raster& mask)
{
    // Other types pass through unchanged, and `RegionMasks` refuses those that are not R16.
    if (mask.GetDataType() != Raster::R8)
        return mask;
    Raster wide = Raster::ConstructEmpty(Raster::R16, mask.GetSize());
    for (int z = 0; z < mask.GetSize().z; ++z)
        for (int y = 0; y < mask.GetSize().y; ++y)
            std::copy_n(mask.Row<uint8_t>(y, z), mask.GetSize().x, wide.Row<uint16_t>(y, z));
    return wide;
}

MaskSource RegionMasks(ProjectIO::Project project, const std::string& experiment, int regionId)
{
    const ProjectIO::DBAccessor db = project.GetDBAccessor();
    if (!db.HasKey(experiment + "::roiMeta::" + std::to_string(regionId)))
        throw std::runtime_error("There is no region " + std::to_string(regionId) + ".");

    const glm::dvec3 extent = project.GetProjectDimensionsInUnitVoxels();
    // The stored corners are measured from the centre of the volume: with an extent of 100, -20
    // becomes 30.
    const glm::dvec3 lower = glm::dvec3(project.GetMinROIPoint(experiment, regionId)) + extent / 2.0;
    const glm::dvec3 upper = glm::dvec3(project.GetMaxROIPoint(experiment, regionId)) + extent / 2.0;
    const Raster stored = db.GetRaster(experiment + "::roiMask::" + std::to_string(regionId), {});
    // A region without a mask or with a flat box is no error. The source returned here has no
    // `read` function, so `Measure` must check the box before it calls one.
    if (!stored.Valid() || !glm::all(glm::lessThan(lower, upper)))
        return {};

    const Raster mask = WidenMask(stored);
    if (mask.GetDataType() != Raster::R16)
        throw std::runtime_error("The region's mask has an unsupported data type.");

    // The matrix applies the shift first and then the scale. For a box from 30 to 50 and a mask 10
    // voxels wide, 40 is shifted to 10 and scaled by 0.5 to 5.
    const glm::dmat4 volumeToMask =
        glm::translate(glm::scale(glm::dmat4(1), glm::dvec3(mask.GetSize()) / (upper - lower)), -lower);
    // A voxel belongs to the box if its centre does. The bounds 2.3 and 5.5 give 2 and 5, so
    // voxels 2 to 4 are measured; voxel 5, centred right on the upper bound, is left out. Clamping
    // cuts off what reaches beyond the volume.
    const auto firstCentreFrom = [&](glm::dvec3 bound) {
        return glm::clamp(glm::ceil(bound - 0.5), {0, 0, 0}, extent);
    };
    return {{firstCentreFrom(lower), firstCentreFrom(upper)}, regionId < 0, [=](int, const VoxelBox& part) {
                return SampleNearest(mask, volumeToMask, part);
            }};
}

/// `mask` covers the `part` of the volume that lies in `block`, whose first voxel is `blockOrigin`.
void Accumulate(const Raster& block, glm::ivec3 blockOrigin, const Raster& mask, const VoxelBox& part, bool hasBitMasks,
                std::vector<Moments>& masks)
{
    DispatchVoxelType(block.GetDataType(), [&]<class T, int Channels>() {
        part.ForEach([&](glm::ivec3 voxel) {
            // The mask starts at the part and the block at its own origin, so a voxel has a
            // different position in each. With blocks of 64 and a box from 70, voxel 75 is at 5 in
            // the mask and at 11 in the block.
            const glm::ivec3 inMask = voxel - part.begin;
            const unsigned id = mask.Row<uint16_t>(inMask.y, inMask.z)[inMask.x];
            if (id == 0)
                return;

            const glm::ivec3 inBlock = voxel - blockOrigin;
            glm::dvec4 value(0);
            for (int channel = 0; channel < Channels; ++channel)
                value[channel] = block.Row<T>(inBlock.y, inBlock.z)[inBlock.x * Channels + channel];

            if (!hasBitMasks)
                return masks[id].Add(value, voxel);
            // Each round takes the lowest set bit and clears it. The value 5 has bits 0 and 2, so
            // the voxel counts for masks 1 and 3.
            for (unsigned bits = id; bits != 0; bits &= bits - 1)
                masks[std::countr_zero(bits) + 1].Add(value, voxel);
        });
    });
}

// The columns must keep the order in which `FormatRow` writes its values: five for the mask, then
// five for each channel, so 15 for two channels.
std::string FormatHeader(std::string unit, int channels)
{
    // The unit is the one field that comes from outside.
    std::erase_if(unit, [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    std::string line = "Mask,Volume (" + (unit.empty() ? "voxel" : unit) + "^3),Centroid X,Centroid Y,Centroid Z";
    for (int channel = 1; channel <= channels; ++channel)
    {
        for (const char* title :
             {"Min Intensity", "Max Intensity", "Sum Intensity", "Mean Intensity", "Standard Deviation"})
            line += ZR::Format(",Ch. %d %s", channel, title);
    }
    return line + "\n";
}

std::string FormatRow(const MaskStat& stat)
{
    std::vector<double> values = {stat.voxelVolumes, stat.centroidX, stat.centroidY, stat.centroidZ};
    for (const ChannelFields& field : std::span(k_channelFields, stat.numChannels))
    {
        values.insert(values.end(), {stat.*field.min, stat.*field.max, stat.*field.sum, stat.*field.mean,
                                     std::sqrt(stat.*field.variance)});
    }

    std::string line = std::to_string(stat.maskId);
    for (const double value : values)
        line += ZR::Format(",%.15g", value);
    return line + "\n";
}
} // namespace

bool MaskStatsCalculator::Calculate(const std::string& experiment, bool useOctree, int regionId)
{
    // Exchanging in one step lets just one of two simultaneous callers through. The resets come
    // after it, so that a refused call leaves the running one's progress and stop flag alone.
    if (m_status.exchange(MASK_STATS_RUNNING) == MASK_STATS_RUNNING)
        return false;
    m_shouldStop = false;
    m_voxelsProcessed = m_totalVoxels = 0;

    std::vector<MaskStat> results;
    MaskStatsStatus outcome = MASK_STATS_FAILED;
    try
    {
        results = Measure(experiment, useOctree, regionId);
        // Reached only if `Measure` has not thrown; otherwise the outcome stays at failed.
        outcome = m_shouldStop ? MASK_STATS_STOPPED : MASK_STATS_DONE;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "%s", error.what());
    }

    const std::lock_guard lock(m_resultsMutex);
    // The results are in place before the status changes, so a thread that sees the run as done
    // and then asks for them gets the new ones.
    m_results = outcome == MASK_STATS_DONE ? std::move(results) : std::vector<MaskStat>();
    m_status = outcome;
    return outcome == MASK_STATS_DONE;
}

std::vector<MaskStat> MaskStatsCalculator::Measure(const std::string& experiment, bool useOctree, int regionId)
{
    if (m_project.GetDataType() == ProjectIO::HALF_FLOAT)
        throw std::runtime_error("The data type of this project is not supported for statistics");
    if (m_project.GetFrameCount() == 0 || !m_project.GetImplementation()->EnterExperiment(experiment))
        throw std::runtime_error("There is no such volume or experiment to measure.");

    const MaskSource source = useOctree ? OctreeMasks(m_project) : RegionMasks(m_project, experiment, regionId);
    if (source.box.IsEmpty())
        return {};
    m_totalVoxels = static_cast<uint64_t>(source.box.GetVolume());

    const ProjectIO::Geometry geometry = m_project.GetGeometry();
    const glm::ivec3 blockSize = geometry.blockSize;
    // One entry for every 16-bit value, so that a mask id can serve as the index unchecked.
    std::vector<Moments> masks(size_t{1} << 16);
    // The end is exclusive: with blocks of 64, a box from 70 to 130 covers cells 1 and 2, as 129 /
    // 64 + 1 is 3.
    VoxelBox{source.box.begin / blockSize, (source.box.end - 1) / blockSize + 1}.ForEach([&](glm::ivec3 cell) {
        // The remaining cells are still visited but do nothing. The partial sums are returned, and
        // `Calculate` drops them.
        if (m_shouldStop)
            return;
        const int node = ProjectIO::GetNodeAt(cell, geometry.pyramidHeight);
        const VoxelBox part = source.box.Intersect(VoxelBox::At(cell * blockSize, blockSize));
        if (const std::optional<Raster> mask = source.read(node, part))
        {
            const Raster block = m_project.GetBlockSynchronous(0, node, {}, false);
            if (!block.Valid() || !mask->Valid())
                throw std::runtime_error("A damaged block would make the mask statistics wrong.");
            Accumulate(block, cell * blockSize, *mask, part, source.hasBitMasks, masks);
        }
        // Leaves without a mask count as well, so a run that is not stopped ends at the total.
        m_voxelsProcessed += static_cast<uint64_t>(part.GetVolume());
    });

    std::vector<MaskStat> results;
    const glm::dvec3 voxelSize = m_project.GetVoxelSize();
    // Id 0 marks unpainted voxels, which `Accumulate` passes over.
    for (int id = 1; id < std::ssize(masks); ++id)
    {
        if (masks[id].count != 0)
            results.push_back(masks[id].ToStat(id, m_project.GetChannelCount(), geometry.GetExtent(), voxelSize));
    }
    return results;
}

std::vector<MaskStat> MaskStatsCalculator::GetResults() const
{
    const std::lock_guard lock(m_resultsMutex);
    return m_results;
}

bool MaskStatsCalculator::ExportResultsToCSV(const std::string& path)
{
    // The whole text is made before the file is touched. Without results it is the header alone.
    std::string text = FormatHeader(m_project.GetVoxelUnit(), m_project.GetChannelCount());
    for (const MaskStat& stat : GetResults())
        text += FormatRow(stat);
    return ZR::ReplaceFile(path, text);
}
