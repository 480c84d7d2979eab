// The project's multivariate plots: the imported table, the mask statistics and the imported table by mask.

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace
{
/// Where a plot stands in the room until someone moves it.
const glm::mat4 k_plotPlacement = glm::translate(glm::mat4(1), glm::vec3(-2.5f, 0, 0.5f));

constexpr const char* k_maskStatisticsName = "Mask Statistics";
constexpr const char* k_channelStatistics[] = {" Min Intensity", " Max Intensity", " Sum Intensity", " Mean Intensity",
                                               " Standard Deviation"};

/// "Mask ID", "Volume", then five columns for each channel.
MVD::Loader MaskStatisticsTable(int channelCount)
{
    MVD::Loader::Columns columns = {std::make_shared<MVD::FloatColumn>("Mask ID"),
                                    std::make_shared<MVD::FloatColumn>("Volume")};
    for (int channel = 1; channel <= channelCount; ++channel)
    {
        for (const char* statistic : k_channelStatistics)
            columns.push_back(std::make_shared<MVD::FloatColumn>("Ch. " + std::to_string(channel) + statistic));
    }
    return MVD::Loader(k_maskStatisticsName, std::move(columns));
}

/// One channel of a mask's statistics, from its voxels in each bin.
struct ChannelStatistics
{
    double min = 255;
    double max = 0;
    double sum = 0;
    double mean = 0;
    double deviation = 0;
};

ChannelStatistics MeasureChannel(const std::vector<glm::vec4>& voxelCounts, int channel)
{
    ChannelStatistics statistics;
    double voxels = 0;
    for (size_t bin = 0; bin < voxelCounts.size(); ++bin)
    {
        const double count = voxelCounts[bin][channel];
        if (count <= 0)
            continue;
        statistics.min = std::min(statistics.min, double(bin));
        statistics.max = std::max(statistics.max, double(bin));
        statistics.sum += count * double(bin);
        voxels += count;
    }
    if (voxels == 0)
        return statistics;
    statistics.mean = statistics.sum / voxels;
    double squares = 0;
    for (size_t bin = 0; bin < voxelCounts.size(); ++bin)
        squares +=
            double(voxelCounts[bin][channel]) * (double(bin) - statistics.mean) * (double(bin) - statistics.mean);
    statistics.deviation = std::sqrt(squares / voxels);
    return statistics;
}

/// The stored table, or an empty one if there is none or it is damaged.
MVD::Loader LoadImportedTable(const ProjectIO::DBAccessor& db)
{
    try
    {
        return db.LoadMultivariateData(db.GetRecord<std::string>(db.ScopedKey(MVD::k_nameKey)));
    }
    catch (const std::exception& error)
    {
        QZERROR("The project's multivariate table is damaged, and is not shown: %s", error.what());
        return {};
    }
}
} // namespace

MVD::DataSource VoxelProject::GetCurrentMultivariateDataSource() const
{
    const uint8_t source = m_core->GetWorldState()->Values().mvdSource;
    // A peer may name a source that this version does not know.
    return source < MVD::k_sourceCount ? MVD::DataSource(source) : MVD::NoSource;
}

void VoxelProject::SaveAnnotationMVDAxisIndex()
{
    ProjectIO::DBAccessor db = m_parts->project.GetDBAccessor();
    db.PutRecord(db.ScopedKey(MVD::k_axisIndexKey), m_multivariateDataMap.at(MVD::ImportedTable)->GetAxisIndex());
}

void VoxelProject::LoadMultivariateData()
{
    const ProjectIO::DBAccessor db = m_parts->project.GetDBAccessor();
    const MVD::Loader table = LoadImportedTable(db);
    for (auto& [source, plot] : m_multivariateDataMap)
        plot->GetBox()->SetTransform(k_plotPlacement);

    MVD::Visualization& imported = *m_multivariateDataMap.at(MVD::ImportedTable);
    MVD::Visualization& byMask = *m_multivariateDataMap.at(MVD::AnnotatedMasks);
    imported.SetData(table);
    byMask.SetData(table);
    m_multivariateDataMap.at(MVD::MaskStatistics)->SetData(MaskStatisticsTable(GetChannelCount()));
    m_annotatedMaskIDColumnName = table.GetColumns().empty() ? "" : table.GetColumns().front()->GetName();
    if (table.GetColumns().empty() || GetIsAttached())
    {
        // Only the loaded project speaks for the session's plot, whose points all projects share.
        if (!GetIsAttached())
            m_core->GetMultiplayerClient()->UpdateMVDSource(MVD::NoSource);
        return;
    }

    imported.LoadAxisIndex(db);
    imported.Rebuild();
    byMask.Rebuild();
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    client.UpdateMVDSource(MVD::ImportedTable);
    client.UpdateMVDTransform(imported.GetBox()->GetTransform());
    client.UpdateMVDAxisIndex(imported.GetAxisIndex());
    ObjectScene& scene = *m_core->GetObjectScene();
    scene.RemoveObject(imported.GetBox());
    scene.AddObject(imported.GetBox());
}

void VoxelProject::WithdrawMultivariateData()
{
    ObjectScene& scene = *m_core->GetObjectScene();
    for (auto& [source, plot] : m_multivariateDataMap)
    {
        plot->ClearSceneObjects();
        scene.RemoveObject(plot->GetBox());
    }
}

void VoxelProject::UpdateMultivariateData()
{
    if (GetIsAttached())
        return;
    if (const MVD::DataSource source = GetCurrentMultivariateDataSource(); source != MVD::NoSource)
        m_multivariateDataMap.at(source)->Update();
}

void VoxelProject::CreateStackForMaskMVD()
{
    const MVD::DataSource source = GetCurrentMultivariateDataSource();
    if (source == MVD::MaskStatistics)
    {
        m_maskStatsQueue = m_octree->GetMaskedTags();
    }
    else if (source == MVD::AnnotatedMasks)
    {
        MVD::Visualization& plot = *m_multivariateDataMap.at(MVD::AnnotatedMasks);
        plot.SetData(MVD::Loader(plot.GetData()));
        plot.Rebuild();
    }
}

void VoxelProject::MeasureNextMask()
{
    if (!m_maskStatsQueue.empty())
    {
        m_octree->SetMaskID(m_maskStatsQueue.back());
        m_maskStatsQueue.pop_back();
        m_octree->SetCreateHistogram(true, OctreeDriver::PlainHistogram, true);
        m_isComputingMaskStats = true;
    }
    else if (m_isComputingMaskStats)
    {
        m_octree->SetMaskID(GetROIManager()->GetMaskID());
        CreateHistogram();
        m_isComputingMaskStats = false;
    }
}

void VoxelProject::UpdateMaskMVD(uint16_t id, const std::vector<glm::vec4>& voxelCounts)
{
    std::vector<std::string> row = {std::to_string(id), ZR::Format("%f", m_octree->GetMaskedVolumeByID(id))};
    for (int channel = 0; channel < GetChannelCount(); ++channel)
    {
        const ChannelStatistics statistics = MeasureChannel(voxelCounts, channel);
        for (const double value :
             {statistics.min, statistics.max, statistics.sum, statistics.mean, statistics.deviation})
            row.push_back(ZR::Format("%f", value));
    }
    // The plot is rebuilt once, after the last mask of a pass.
    MVD::Visualization& plot = *m_multivariateDataMap.at(MVD::MaskStatistics);
    plot.GetData().AddRow(std::to_string(id), row);
    plot.GetData().SetModified(false);
    if (m_maskStatsQueue.empty())
        plot.Rebuild();
}
