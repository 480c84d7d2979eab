// The current mask, and the requests for measurements that the octree driver serves when it next draws.

#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/autoannotation/autocounting/counter/autocounterdisfield.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "foundation/voxels/voxeldispatch.h"
#include "handheld/tablet.h"
#include "menustates/menustate.h"
#include "projectfileio/projectkeys.h"
#include "projects/features/projectfeature.h"
#include "projects/projecthost.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "room/roommanager.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshader.h"

#include <array>

namespace
{
// Turns choices from menus and tools into requests and settings for the octree driver, the dense
// voxel renderer and the mesh manager. A measurement runs in two halves: one method raises a flag
// on m_octree, and ShowMeasurements later copies the result to the tablet once the octree reports
// it ready. Both mesh methods first pass GetIdleMeshManager, then set the uniforms of the one mask
// program and hand it to CreateMeshes. The gray level estimate is summed here on the CPU from the
// root block and written to the database. A cell count lives in m_autoCounter from
// TiledConvolution until ResetAutoCounter.
constexpr const char* k_waitingForMeshes = "[[[[[[[[[[[[[[Waiting on previous tasks.]]]]]]]]]]]]]]";
// Zero-based, so this is the fourth channel, whose intensity is a parameter of its own.
constexpr int k_lastChannel = 3;

/// How the current render shows the mesh channel, for the mask pass to leave out what the palette hides.
struct ColorMapDisplay
{
    float contrast = 1;
    float intensity = 1;
    glm::vec2 threshold{0, 1};
    glm::vec2 window{0, 1};
};

/// A parameter that the render lacks leaves its factor out.
template <class T>
T ValueOr(const RenderSchemes::Render::Parameter<T>* parameter, T fallback)
{
    return parameter ? parameter->GetValue() : fallback;
}

/// Narrows `range` to the channel's own low and high bounds.
glm::vec2 NarrowToChannel(glm::vec2 range, RenderSchemes::Render& render, const std::string& prefix, int channel)
{
    // A missing bound falls back to 0 or 1. With a range of 0.2 to 0.9 and channel bounds of 0.3
    // and 0.8, the result is 0.3 to 0.8.
    const glm::vec4 low = ValueOr(render.FindVect4(prefix + " Low"), glm::vec4(0));
    const glm::vec4 high = ValueOr(render.FindVect4(prefix + " High"), glm::vec4(1));
    range = {std::max(low[channel], range.x), std::min(high[channel], range.y)};
    // Bounds that cross collapse to an empty range at the upper end: 0.2 to 0.5 with a low of 0.7
    // gives 0.7 to 0.5, which becomes 0.5 to 0.5.
    if (range.y <= range.x)
        range.x = range.y;
    return range;
}

// Starts from the settings for the whole render and, with more than one channel, combines them
// with the channel's own: contrast and intensity multiply, threshold and window intersect.
ColorMapDisplay ReadColorMapDisplay(RenderSchemes::Render& render, int channel, int channelCount)
{
    ColorMapDisplay display{.contrast = ValueOr(render.FindFloat("Contrast"), 1.0f),
                            .intensity = ValueOr(render.FindFloat("Intensity"), 1.0f),
                            .threshold = ValueOr(render.FindVect2("Threshold"), glm::vec2(0, 1)),
                            .window = ValueOr(render.FindVect2("Window"), glm::vec2(0, 1))};
    if (channelCount <= 1)
        return display;

    // The channel indexes vectors of four below, so a value outside 0 to 3 is moved to the nearest
    // end.
    channel = std::clamp(channel, 0, k_lastChannel);
    // "Contrast" is looked up a second time as a vector, apart from the float of the same name. An
    // overall 2 and a channel value of 0.5 give 1.
    display.contrast *= ValueOr(render.FindVect4("Contrast"), glm::vec4(1))[channel];
    // The vector holds three channels only, and index 3 would read past its end. The two spaces in
    // the name of the fourth channel's parameter are part of the name.
    display.intensity *= channel == k_lastChannel ? ValueOr(render.FindFloat("Intensity  Ch. 4"), 1.0f)
                                                  : ValueOr(render.FindVect3("Intensity"), glm::vec3(1))[channel];
    display.threshold = NarrowToChannel(display.threshold, render, "RGBA Threshold", channel);
    display.window = NarrowToChannel(display.window, render, "RGBA Window", channel);
    return display;
}

/// The mask program's settings of what is inside, which the mask pass of each block leaves as they are.
void SetInsideUniforms(const ZR::Program& program, bool useColorMap, glm::vec2 nativeThreshold)
{
    // SetColorMapUniforms does not call Use itself and so comes after this function.
    program.Use();
    program.SetUniform("u_overlapMask", 0);
    program.SetUniform("u_useColorMap", int(useColorMap));
    program.SetUniform("u_nativeThreshold", glm::clamp(nativeThreshold, 0.0f, 1.0f));
    program.SetUniform("u_cullPaint", 0);
}

void SetColorMapUniforms(const ZR::Program& program, const ColorMapDisplay& display)
{
    program.SetUniform("u_contrast", display.contrast);
    program.SetUniform("u_intensity", display.intensity);
    program.SetUniform("u_threshold", display.threshold);
    program.SetUniform("u_window", display.window);
}

using ChannelSums = std::array<uint64_t, ProjectIO::FourChannels>;

/// Floats count by their whole part, and as zero where that is negative or out of range.
template <class T>
uint64_t ToGrayLevel(T value)
{
    // Converting a float that does not fit the integer is undefined, so the other branch tests the
    // range first. 2^64 is the first value too large, and NaN fails the comparison and counts as
    // zero. A value of 3.9 counts as 3.
    if constexpr (std::is_integral_v<T>)
        return value;
    else
        return value > 0 && value < 0x1p64f ? uint64_t(float(value)) : 0;
}

// Adds up the gray levels of a block for each channel. Half float data gives an error and sums of
// zero.
ChannelSums SumChannels(const Raster& block)
{
    if (block.GetComponentType() == ProjectIO::HALF_FLOAT)
    {
        QZERROR("Cannot compute average gray values for half float data.");
        return {};
    }

    return DispatchVoxelType(block.GetDataType(), [&]<class T, int Channels>() {
        const glm::ivec3 size = block.GetSize();
        // Entries beyond the block's own channel count stay zero.
        ChannelSums sums{};
        // One loop runs over the rows of all slices: with 4 rows to a slice, row 9 is y = 1 in
        // slice z = 2.
        for (int row = 0; row < size.y * size.z; ++row)
        {
            const T* values = block.Row<T>(row % size.y, row / size.y);
            // The channels of a voxel lie side by side: with three channels, channel 1 of x = 2 is
            // value 7 of the row.
            for (int x = 0; x < size.x; ++x)
                for (int channel = 0; channel < Channels; ++channel)
                    sums[channel] += ToGrayLevel(values[x * Channels + channel]);
        }
        return sums;
    });
}
} // namespace

// The ROI manager, the octree and the renderer each keep the id, so they are changed together
// before anything is measured for the new mask.
void VoxelProject::SetMaskID(uint16_t id, bool countVolume)
{
    GetROIManager()->SetMaskID(id);
    m_octree->SetMaskID(id);
    m_dvr->SetMaskID(id);

    if (countVolume)
        m_octree->SetCountVolume(true);
    // When a count is requested, the histogram is too, even if the volume known so far is zero.
    if (countVolume || m_octree->GetMaskedVolumeByID(id) != 0)
    {
        CreateHistogram();
    }
    else
    {
        // A mask without volume has nothing to measure. Its cleared histogram is marked ready, so
        // that ShowMeasurements passes it on instead of leaving the previous mask's on the tablet.
        m_octree->ResetHistogram();
        m_octree->SetIsHistogramReady(true);
    }
    CalculateColoc();
}

void VoxelProject::AllowMaskDilation(bool allow) { m_dvr->SetAllowMaskDilation(allow); }

void VoxelProject::DilateMasks(bool start)
{
    // A stop is passed on whatever the state, while a start has conditions.
    if (!start)
        return m_dvr->StopDilation();
    // Starting needs a changed mask and an idle renderer, so repeated calls do not restart a
    // dilation that is under way.
    if (!m_dvr->GetMaskDirty() || m_dvr->GetDilationState() != DenseVoxelRenderer::DilationIdle)
        return;

    const int channel = GetROIManager()->GetMaskDilateChannel();
    const glm::vec2 thresholds =
        m_renderSchemes->GetCurrentRender()->GetNativeThreshold(channel, GetChannelCount() > 1);
    m_dvr->StartDilation(channel, glm::clamp(thresholds, 0.0f, 1.0f));
}

// The transfer function menu needs the histogram even while the tablet is hidden. Otherwise the
// tablet's tab decides.
void VoxelProject::CreateHistogram()
{
    if (Host().GetOpenMenu() == MenuId::TransferFunction)
        m_octree->SetCreateHistogram(true, OctreeDriver::PlainHistogram);
    else
        UpdateHistogram();
}

namespace
{
bool ShowsTab(const Tablet* tablet, Tablet::Tab tab)
{
    return tablet && tablet->GetIsShown() && tablet->GetActiveTab() == tab;
}
} // namespace

// Measures only while the histogram tab is on show, so changes made with it hidden cost no
// histogram pass.
void VoxelProject::UpdateHistogram()
{
    if (ShowsTab(Host().GetTablet(), Tablet::HistogramTab))
        m_octree->SetCreateHistogram(true, OctreeDriver::PlainHistogram);
}

// Colocalization compares channels, so a volume with one channel is left out.
void VoxelProject::CalculateColoc()
{
    if (ShowsTab(Host().GetTablet(), Tablet::ColocalizationTab) && GetChannelCount() > 1)
        m_octree->SetCalculateColoc(true);
}

/// The tablet shows what the octree has measured last.
void VoxelProject::ShowMeasurements() const
{
    Tablet* tablet = Host().GetTablet();
    if (!tablet || !tablet->GetIsShown())
        return;
    // A mask statistics pass measures one mask at a time, not what the tablet shows.
    if (m_octree->GetIsHistogramReady() && m_maskStatsQueue.empty())
    {
        tablet->SetHistogram(m_octree->GetHistogram(), GetColorMatrix());
        tablet->SetAverageIntensities(m_octree->GetAverageIntensities(), GetColorMatrix());
        tablet->SetPorosity(m_octree->GetPorosity());
    }
    // Colocalization has its own ready flag and is shown even while mask statistics are queued.
    if (m_octree->GetIsColocReady())
        tablet->SetColocalization(m_octree->GetColocCoeff());
}

// Asks whatever the tablet shows, unlike UpdateHistogram.
void VoxelProject::AutoThreshold() { m_octree->SetCreateHistogram(true, OctreeDriver::AutoThresholdHistogram); }

void VoxelProject::AutoWindow()
{
    m_octree->SetCreateHistogram(true, OctreeDriver::AutoWindowHistogram);
    m_octree->SetAutoWindowSaturatedPercentage({0.3f, 0});
}

// Casts nothing itself; it only raises the octree's flag.
void VoxelProject::CastRays() { m_octree->SetGetIntenVsDis(true); }

// Returns null when the project is not current, when there is no manager or mesh set, or when mesh
// tasks are pending. Callers must test the result.
MeshManager* VoxelProject::GetIdleMeshManager() const
{
    MeshManager* meshes = GetMeshManager();
    if (!m_isCurrent || !meshes || !m_meshSet)
        return nullptr;
    // The request is dropped, not queued, so it has to be made again once the tasks are done.
    if (meshes->HasPendingTasks())
    {
        Print(LogInfo, "%s", k_waitingForMeshes);
        return nullptr;
    }
    return meshes;
}

void VoxelProject::CreateMesh()
{
    MeshManager* meshes = GetIdleMeshManager();
    if (!meshes)
        return;

    RenderSchemes::Render& render = *m_renderSchemes->GetCurrentRender();
    // With a colour map, the palette's display settings also reach the mask program. Without one
    // they are not set, and u_useColorMap is 0.
    const bool useColorMap = render.IsOptionEnabled("COLORMAP");
    const int channel = meshes->GetMeshChannel();
    const auto [min, max] = GetROIManager()->GetNormalizedRoiForMarchingCubes();
    meshes->SetRoiBox({min, max});
    meshes->SetMeshByIntensity(false);

    // CreateMeshByIntensity uses this same program, and uniforms keep their values between uses,
    // so both methods set those of the inside anew.
    const ZR::Program& program = *DenseVoxelRenderer::GetMaskProgram();
    SetInsideUniforms(program, useColorMap, render.GetNativeThreshold(channel, GetChannelCount() > 1));
    if (useColorMap)
        SetColorMapUniforms(program, ReadColorMapDisplay(render, channel, GetChannelCount()));
    meshes->CreateMeshes(m_meshSet.get(), m_parts->project, &program, m_octree->GetMaskedTags(), GetCurrentFrameId(),
                         m_dvr->GetUseBitMasks());
}

// Needs the octree's intensity list. A call made before the list is ready only requests it, and a
// later call builds the mesh.
void VoxelProject::CreateMeshByIntensity()
{
    MeshManager* meshes = GetIdleMeshManager();
    if (!meshes)
        return;
    if (!m_octree->GetIsIntensityListReady())
        return m_octree->SetCreateHistogram(true, OctreeDriver::IntensityListHistogram);

    // The mask pass widens 8-bit values to 16 bits by shifting them.
    meshes->SetIntensityMeshStarted(false);
    std::vector<uint16_t> values = m_octree->GetIntensityList();
    // An 8-bit 200 becomes 51200 to match the widened voxels, and the largest, 255, becomes 65280,
    // which still fits 16 bits.
    if (m_parts->project.GetDataType() == ProjectIO::UINT8)
        for (uint16_t& value : values)
            value = uint16_t(value << 8);
    // The list is used up, so the next mesh by intensity measures again.
    m_octree->SetIsIntensityListReady(false);

    const auto [min, max] = GetROIManager()->GetNormalizedRoiForMarchingCubes();
    meshes->SetRoiBox({min, max});
    meshes->SetMeshByIntensity(true);
    const ZR::Program& program = *DenseVoxelRenderer::GetMaskProgram();
    // No colour map and the full threshold range, so neither narrows what the list selects.
    SetInsideUniforms(program, false, glm::vec2(0, 1));
    meshes->CreateMeshes(m_meshSet.get(), m_parts->project, &program, std::move(values), GetCurrentFrameId(), false);
}

void VoxelProject::CreateMeshCallBack()
{
    // Cleared in a headset too, where no mesh follows.
    ConfigManager::SetBoolVariable("positiveMask", false);
    if (!Host().IsInHeadset())
        CreateMesh();
}

// Scales the sums of the coarsest block up to the whole volume, which avoids reading the full
// data.
void VoxelProject::EstimateTotalGrayValue()
{
    ProjectIO::Project& project = m_parts->project;
    // Skips a project without blocks, and one that already has an estimate.
    if (project.GetBlockSize() == glm::ivec3(0) || project.GetTotalGrayLevelEstimate(0) != 0)
        return;

    // The root stays in the cache, since it is the first block that the view asks for.
    const Raster root = project.GetBlockSynchronous(0, 0, {}, true);
    // Nothing is written, so a later call can try again.
    if (!root.Valid())
        return;

    // One factor for each level: with a factor of 8 and a height of 3, a root voxel stands for 512
    // voxels, and a root sum of 1000 gives an estimate of 512000.
    uint64_t voxelsPerRootVoxel = 1;
    for (int level = 0; level < project.GetPyramidHeight(); ++level)
        voxelsPerRootVoxel *= project.GetTreeK();

    ProjectIO::DBBatch batch;
    // The keys count channels from 1. A record is written for each of the four sums, zero for
    // channels that the volume lacks.
    int channelNumber = 0;
    for (const uint64_t sum : SumChannels(root))
        batch.PutRecord(ProjectIO::Keys::k_grayLevelEstimate + std::to_string(++channelNumber),
                        sum * voxelsPerRootVoxel);
    project.GetDBAccessor().Write(batch);
}

void VoxelProject::TiledConvolution(bool tiled)
{
    // The counter stays set after it finishes, so a new count also has to wait for
    // ResetAutoCounter.
    if (m_autoCounter)
    {
        Print(LogInfo, "========== Auto counter running. ==========");
        return;
    }
    // One step of an 8-bit scale, about 0.0039, so that the counter never gets a threshold of
    // zero.
    constexpr float k_lowestThreshold = 1.0f / 255.0f;
    const int channel = ConfigManager::GetIntVariable("autoCountChn");
    const glm::vec2 threshold = m_renderSchemes->GetCurrentRender()->GetNativeThreshold(channel, GetChannelCount() > 1);
    m_autoCounter = std::make_shared<AutoCounterDisField>(*this, *m_taskManager,
                                                          glm::clamp(threshold.x, k_lowestThreshold, 1.0f), tiled);
    m_autoCounter->Run();
}

// Without a counter there is nothing to wait for. With one, the counting point manager drawing its
// temporary points is the sign of completion.
bool VoxelProject::AreClimbersDone() const { return !m_autoCounter || GetCountingPointManager()->GetDrawTempPoints(); }

void VoxelProject::ResetAutoCounter() { m_autoCounter.reset(); }

// Meant to be called repeatedly while a count runs; each call reads the progress and opens, moves
// or closes the bar to match.
void VoxelProject::ShowCountingProgress()
{
    if (!m_autoCounter)
        return;
    RoomManager& room = *m_services->room;
    const float progress = m_autoCounter->GetProgress();
    // A finished count does not open a bar, so calls after the bar has closed do not bring it
    // back.
    if (!room.HasProgressBar() && progress < 1)
        room.OpenProgressBar("Auto Counting");
    room.UpdateProgressBar(progress);
    if (room.HasProgressBar() && progress >= 1)
        room.CloseProgressBar();
}
