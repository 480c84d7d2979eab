// The project's multivariate plots: the imported table, the mask statistics and the imported table by mask.

#include "common/colors.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/project.h"
#include "projects/features/projectfeature.h"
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
// UpdateMaskMVD writes its values in this same order, so a change here needs the same change
// there. The leading space separates the text from the channel number, as in "Ch. 1 Min
// Intensity".
constexpr const char* k_channelStatistics[] = {" Min Intensity", " Max Intensity", " Sum Intensity", " Mean Intensity",
                                               " Standard Deviation"};

/// "Mask ID", "Volume", then five columns for each channel.
MVD::Loader MaskStatisticsTable(int channelCount)
{
    // The first column's name has to equal k_maskIDColumn, by which the colour callback recognises
    // it. With 2 channels the table has 2 + 2 * 5 = 12 columns.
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
    // The least and greatest values start at opposite ends, so the first occupied bin replaces
    // both. A channel without voxels keeps 255 and 0, with zero for the rest.
    double min = 255;
    double max = 0;
    double sum = 0;
    double mean = 0;
    double deviation = 0;
};

// The bin's index serves as the intensity, and channel must be 0 to 3, as it indexes a vec4. Two
// voxels in bin 10 and two in bin 20 give sum 60, mean 60 / 4 = 15 and deviation sqrt((2 * 25 + 2
// * 25) / 4) = 5.
ChannelStatistics MeasureChannel(const std::vector<glm::vec4>& voxelCounts, int channel)
{
    ChannelStatistics statistics;
    double voxels = 0;
    for (size_t bin = 0; bin < voxelCounts.size(); ++bin)
    {
        const double count = voxelCounts[bin][channel];
        // An empty bin must not move the minimum or maximum.
        if (count <= 0)
            continue;
        statistics.min = std::min(statistics.min, double(bin));
        statistics.max = std::max(statistics.max, double(bin));
        statistics.sum += count * double(bin);
        voxels += count;
    }
    // Without voxels the mean would divide by zero, so the starting values are returned.
    if (voxels == 0)
        return statistics;
    statistics.mean = statistics.sum / voxels;
    // The deviation needs the finished mean, hence a second pass over the bins. It divides by all
    // the voxels, not by one less.
    double squares = 0;
    for (size_t bin = 0; bin < voxelCounts.size(); ++bin)
        squares +=
            double(voxelCounts[bin][channel]) * (double(bin) - statistics.mean) * (double(bin) - statistics.mean);
    statistics.deviation = std::sqrt(squares / voxels);
    return statistics;
}

constexpr int k_maskColors = 16;
constexpr int k_bitMaskCount = 32;
constexpr const char* k_maskIDColumn = "Mask ID";

/// A decimal number that fits a mask id, or 0.
uint16_t ParseMaskID(const std::string& text)
{
    try
    {
        // std::stoi stops at the first character that is not part of the number, so "3.000000"
        // gives 3. "70000" fails the range test and gives 0, while text without a number, or one
        // too large for an int, throws and also gives 0.
        const int id = std::stoi(text);
        return id > 0 && id <= UINT16_MAX ? uint16_t(id) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

/// The mask's colour among the masks, with no alpha.
glm::ivec4 MaskColor(int id) { return glm::ivec4(GetPaletteColorInt((id - 1) % k_maskColors + 1), 0); }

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
    // Callers use the result as a key into m_multivariateDataMap or compare it with known sources,
    // so an unknown number is turned into NoSource first.
    const uint8_t source = m_services->world->Values().mvdSource;
    // A peer may name a source that this version does not know.
    return source < MVD::k_sourceCount ? MVD::DataSource(source) : MVD::NoSource;
}

void VoxelProject::SaveAnnotationMVDAxisIndex()
{
    ProjectIO::DBAccessor db = m_parts->project.GetDBAccessor();
    // The axes of the imported table are the ones stored, under a key scoped to this project. The
    // other two plots' axes are not saved here.
    db.PutRecord(db.ScopedKey(MVD::k_axisIndexKey), m_multivariateDataMap.at(MVD::ImportedTable)->GetAxisIndex());
}

// Fills all three plots, then shows the imported table if there is one and this project is not the
// attached one. An attached project still gets its data and its statistics callbacks, but leaves
// the session and the scene alone.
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
    InstallMaskCallbacks(MVD::MaskStatistics);
    // The table's first column is taken as the one that names masks, whatever it is called. The
    // callbacks read this member when they run, so it may be set after the statistics callbacks
    // are installed.
    m_annotatedMaskIDColumnName = table.GetColumns().empty() ? "" : table.GetColumns().front()->GetName();
    if (table.GetColumns().empty() || GetIsAttached())
    {
        // Only the loaded project speaks for the session's plot, whose points all projects share.
        if (!GetIsAttached())
            m_services->session->UpdateMVDSource(MVD::NoSource);
        return;
    }

    InstallMaskCallbacks(MVD::AnnotatedMasks);
    // The stored axes have to be in the plot before it is rebuilt, and before GetAxisIndex hands
    // them to the session below.
    imported.LoadAxisIndex(db);
    // The plots share the object scene's group of pickable points, which each rebuild replaces: the table's own,
    // the one shown, goes last.
    byMask.Rebuild();
    imported.Rebuild();
    MultiplayerClient& client = *m_services->session;
    client.UpdateMVDSource(MVD::ImportedTable);
    client.UpdateMVDTransform(imported.GetBox()->GetTransform());
    client.UpdateMVDAxisIndex(imported.GetAxisIndex());
    ObjectScene& scene = *m_services->scene;
    // Removing the box first keeps a repeated load from entering it in the scene twice.
    scene.RemoveObject(imported.GetBox());
    scene.AddObject(imported.GetBox());
}

// Clears each plot, not just the shown one, since every source has its own box and points.
void VoxelProject::WithdrawMultivariateData()
{
    ObjectScene& scene = *m_services->scene;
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

// Prepares the plot of the session's current source. For statistics it queues the masks, which
// MeasureNextMask then works through; for the annotated masks it rebuilds at once. Other sources
// need nothing.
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
        // The data is copied into a new Loader first, so SetData is not given a reference to the
        // very table it replaces.
        plot.SetData(MVD::Loader(plot.GetData()));
        plot.Rebuild();
    }
}

// Each call starts one mask's histogram or, once the queue has run dry, puts the octree back. With
// masks 3 and 5 queued, the first call takes 5, the second 3, and the third restores the user's
// mask and histogram. Further calls do nothing until the queue is filled again.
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
        // Measuring has changed the octree's mask id, so the ROI manager's id is set again before
        // the ordinary histogram is made from it.
        m_octree->SetMaskID(GetROIManager()->GetMaskID());
        CreateHistogram();
        m_isComputingMaskStats = false;
    }
}

// Adds one mask's row to the statistics table. The row must match the columns of
// MaskStatisticsTable: id, volume, then five values for each channel.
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
    // MeasureNextMask takes a mask off the queue before measuring it, so an empty queue here means
    // that this row is the last one.
    if (m_maskStatsQueue.empty())
        plot.Rebuild();
}

/// The statistics name a mask by its id, the imported table by the column `m_annotatedMaskIDColumnName`.
uint16_t VoxelProject::MaskOfPoint(MVD::DataSource source, const MVD::VisualizationPoint& point) const
{
    // Zero stands for "no mask" throughout these methods.
    if (!point.m_isValid)
        return 0;
    if (source == MVD::MaskStatistics)
        return ParseMaskID(point.m_key);
    for (const std::shared_ptr<MVD::Column>& column : m_multivariateDataMap.at(source)->GetData().GetColumns())
    {
        if (column->GetName() != m_annotatedMaskIDColumnName)
            continue;
        try
        {
            // Values outside the range are clamped here, not rejected as in ParseMaskID: -3
            // becomes 0 and 70000 becomes 65535.
            return uint16_t(std::clamp(column->GetIntValue(point.m_key), 0, int(UINT16_MAX)));
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }
    return 0;
}

// Returns the mask's id, not the value given to the renderer. Without a renderer it returns 0, so
// the selection callback then changes no mask either.
uint16_t VoxelProject::HighlightMaskOfPoint(MVD::DataSource source, const MVD::VisualizationPoint& point)
{
    if (!m_dvr)
        return 0;
    const uint16_t id = MaskOfPoint(source, point);
    // With bit masks the renderer highlights a mask's bit, while everything else knows the mask by its id.
    const bool isBit = m_dvr->GetUseBitMasks() && id != 0;
    m_dvr->SetSelectedMaskID(isBit ? uint16_t(1u << ((id - 1) % k_bitMaskCount)) : id);
    return id;
}

bool VoxelProject::ColorPointsByMask(MVD::DataSource source, std::vector<MVD::VisualizationPoint>& points)
{
    // Fetched once for all the points. A point of the imported table whose mask is not among these
    // tags gets an all-zero colour.
    const std::vector<uint16_t> present = m_octree->GetMaskedTags();
    for (MVD::VisualizationPoint& point : points)
    {
        const uint16_t id = MaskOfPoint(source, point);
        if (source == MVD::MaskStatistics && id == 0)
            QZERROR("Invalid mask scatterplot point");
        else if (source == MVD::MaskStatistics)
            point.m_color = MaskColor(id);
        else
            point.m_color = std::ranges::count(present, id) ? MaskColor(id) : glm::ivec4(0);
    }
    return true;
}

// Connects a plot to the masks: hovering over a point highlights its mask, while selecting it also
// makes the mask current. The callbacks hold this project's plain address, so the project must
// outlive their use.
void VoxelProject::InstallMaskCallbacks(MVD::DataSource source)
{
    MVD::Visualization& plot = *m_multivariateDataMap.at(source);
    plot.SetPointHoveredCallback(
        [this, source](const MVD::VisualizationPoint& point) { HighlightMaskOfPoint(source, point); });
    plot.SetPointSelectedCallback([this, source](const MVD::VisualizationPoint& point) {
        const uint16_t id = HighlightMaskOfPoint(source, point);
        // Rows of the statistics were made from the octree's own tags, but an imported table can
        // name masks that this volume does not have.
        const bool isPresent = source == MVD::MaskStatistics || std::ranges::count(m_octree->GetMaskedTags(), id);
        if (id != 0 && isPresent)
            SetMaskID(id, false);
    });
    plot.SetCustomizeColorsCallback([this, source](const std::string& column,
                                                   std::vector<MVD::VisualizationPoint>& points) {
        const std::string& maskColumn = source == MVD::MaskStatistics ? k_maskIDColumn : m_annotatedMaskIDColumnName;
        // For any other column the result is false and the points are left untouched.
        return column == maskColumn && ColorPointsByMask(source, points);
    });
}
