// The project's multivariate plots: the imported table, the mask statistics and the imported table by mask.

#include "core.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/voxelproject.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>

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
