// The current mask, and the requests for measurements that the octree driver serves when it next draws.

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "foundation/voxels/voxeldispatch.h"
#include "menustates/menustate.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/projectkeys.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "zrframework/zrlog.h"

#include <array>

namespace
{
using ChannelSums = std::array<uint64_t, ProjectIO::FourChannels>;

/// Floats count by their whole part, and as zero where that is negative or out of range.
template <class T>
uint64_t ToGrayLevel(T value)
{
    if constexpr (std::is_integral_v<T>)
        return value;
    else
        return value > 0 && value < 0x1p64f ? uint64_t(float(value)) : 0;
}

ChannelSums SumChannels(const Raster& block)
{
    if (block.GetComponentType() == ProjectIO::HALF_FLOAT)
    {
        QZERROR("Cannot compute average gray values for half float data.");
        return {};
    }

    return DispatchVoxelType(block.GetDataType(), [&]<class T, int Channels>() {
        const glm::ivec3 size = block.GetSize();
        ChannelSums sums{};
        for (int row = 0; row < size.y * size.z; ++row)
        {
            const T* values = block.Row<T>(row % size.y, row / size.y);
            for (int x = 0; x < size.x; ++x)
                for (int channel = 0; channel < Channels; ++channel)
                    sums[channel] += ToGrayLevel(values[x * Channels + channel]);
        }
        return sums;
    });
}
} // namespace

void VoxelProject::SetMaskID(uint16_t id, bool countVolume)
{
    m_roiManager->SetMaskID(id);
    m_octree->SetMaskID(id);
    m_dvr->SetMaskID(id);

    if (countVolume)
        m_octree->SetCountVolume(true);
    if (countVolume || m_octree->GetMaskedVolumeByID(id) != 0)
    {
        CreateHistogram();
    }
    else
    {
        m_octree->ResetHistogram();
        m_octree->SetIsHistogramReady(true);
    }
    CalculateColoc();
}

void VoxelProject::AllowMaskDilation(bool allow)
{
    m_dvr->SetAllowMaskDilation(allow);
}

void VoxelProject::DilateMasks(bool start)
{
    if (!start)
        return m_dvr->StopDilation();
    if (!m_dvr->GetMaskDirty() || m_dvr->GetDilationState() != DenseVoxelRenderer::DilationIdle)
        return;

    const int channel = m_roiManager->GetMaskDilateChannel();
    const glm::vec2 thresholds =
        m_renderSchemes->GetCurrentRender()->GetNativeThreshold(channel, GetChannelCount() > 1);
    m_dvr->StartDilation(channel, glm::clamp(thresholds, 0.0f, 1.0f));
}

void VoxelProject::CreateHistogram()
{
    const MenuState* menu = m_core->GetMenuStateMachine()->GetCurrentState();
    if (menu && menu->GetMenuId() == MenuId::TransferFunction)
        m_octree->SetCreateHistogram(true, OctreeDriver::PlainHistogram);
    else
        UpdateHistogram();
}

void VoxelProject::UpdateHistogram() {}

void VoxelProject::CalculateColoc() {}

void VoxelProject::AutoThreshold()
{
    m_octree->SetCreateHistogram(true, OctreeDriver::AutoThresholdHistogram);
}

void VoxelProject::AutoWindow()
{
    m_octree->SetCreateHistogram(true, OctreeDriver::AutoWindowHistogram);
    m_octree->SetAutoWindowSaturatedPercentage({0.3f, 0});
}

void VoxelProject::CastRays()
{
    m_octree->SetGetIntenVsDis(true);
}

void VoxelProject::EstimateTotalGrayValue()
{
    ProjectIO::Project& project = m_parts->project;
    if (project.GetBlockSize() == glm::ivec3(0) || project.GetTotalGrayLevelEstimate(0) != 0)
        return;

    // The root stays in the cache, since it is the first block that the view asks for.
    const Raster root = project.GetBlockSynchronous(0, 0, {}, true);
    if (!root.Valid())
        return;

    uint64_t voxelsPerRootVoxel = 1;
    for (int level = 0; level < project.GetPyramidHeight(); ++level)
        voxelsPerRootVoxel *= project.GetTreeK();

    ProjectIO::DBBatch batch;
    int channelNumber = 0;
    for (const uint64_t sum : SumChannels(root))
        batch.PutRecord(ProjectIO::Keys::k_grayLevelEstimate + std::to_string(++channelNumber),
                        sum * voxelsPerRootVoxel);
    project.GetDBAccessor().Write(batch);
}
