/*
 * Runs proofreading by sampling: a box is divided into regions, the user steps through them at a
 * fixed stride, and the corrections made in them feed an estimate for the whole. A session goes
 * through `SetBounds`, `ComputeRegions`, `Start` and `NextRegion` until `FinishSession`. Work in
 * progress lives in `m_running`, while `m_session` holds the last finished or loaded results,
 * which are what `PrintSessionResults` shows. While the project is in the proofreading state, each
 * frame adds to the current region's time, prints progress and clips the volume to that region.
 */
#include "foundation/countingpointmanager/countproofreader.h"

#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "room/screentext.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <random>

namespace
{
constexpr float k_overlapFraction = 0.1f;

void DrawRegionEdges(GeometryRenderer& renderer, const glm::vec3& origin, const glm::vec3& size)
{
    constexpr float k_width = 0.0001f;
    constexpr glm::ivec4 k_green{0, 255, 0, 255};
    constexpr glm::ivec4 k_red{255, 0, 0, 255};
    // The bits of a corner are its x, y and z.
    constexpr int k_edges[12][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 4}, {1, 5},
                                    {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

    // Each edge is committed as its own line, so edges that don't share a corner are not joined.
    // The first six are green and the rest red.
    for (int edge = 0; edge < 12; ++edge)
    {
        for (const int corner : k_edges[edge])
        {
            // Shifts bind tighter than `&`, so the middle term is bit 1. Corner 6 (binary 110)
            // gives (0, 1, 1), the far corner in y and z.
            const glm::vec3 side(corner & 1, corner >> 1 & 1, corner >> 2);
            renderer.AddVertex(origin + side * size, k_width, edge < 6 ? k_green : k_red);
        }
        renderer.CommitLines();
    }
}

// Without a region, the clip box becomes the full bounds, which lifts an earlier clip.
void ClipVolume(BaseProject* project, const std::optional<CountProofreader::Box>& region)
{
    if (!project || !project->IsOpen())
        return;

    const auto [lower, upper] = project->GetTransformation()->GetBounds();
    const auto [min, max] = region.value_or(std::pair(lower, upper));
    project->GetOctree()->SetRoi(min, max);

    RenderSchemes::Render& render = *project->GetRenderSchemes()->GetCurrentRender();
    // This runs every frame of a session, so the option is touched only when its state has to
    // change.
    if (render.IsOptionEnabled("ROI") != region.has_value())
        render.EnableOption("ROI", region.has_value(), false);
    // The renderer takes the box as fractions of the volume. With bounds from -1 to 1 on an axis,
    // a region from 0 to 0.5 becomes 0.5 to 0.75.
    if (const auto renderer = project->GetDVR().lock())
        renderer->SetROIBox((min - lower) / (upper - lower), (max - lower) / (upper - lower), !region);
}

void PrintCounts(ScreenText& screens, const Counts::ProofSession& session)
{
    screens.PushTextline("<c#20a0d0ff>Original Count: %d</c>", session.originalCount);
    screens.PushTextline("<c#20a0d0ff>Final Count: %d</c>", session.finalCount);
    screens.PushTextline("<c#20a0d0ff>Total Count Predicted: %f points</c>", session.predictedTotal);
    screens.PushTextline("<c#20a0d0ff>False Negatives (Additions): %d</c>", session.falseNegatives);
    screens.PushTextline("<c#20a0d0ff>False Positives (Deletions): %d</c>", session.falsePositives);
}

void PrintEstimate(ScreenText& screens, const Counts::ProofSession& session)
{
    screens.PushTextline("<c#20a0d0ff>Average Region Count: %f</c>", session.regionMean);
    screens.PushTextline("<c#20a0d0ff>Average Region Variance: +/- %f</c>", session.regionStdDev);
    // The sampling error is per region, so it is scaled to the whole grid: 50 regions with an
    // error of 0.4 give +/- 20.
    screens.PushTextline("<c#20a0d0ff>Total Count After Correction: %f +/- %f</c>", session.predictedTotal,
                         float(session.regionCount) * session.samplingError);
}

// Initialising this constant registers the feature during static initialisation, so nothing here
// has to call it.
const bool k_registered = ProjectFeatureRegistry::Register<CountProofreader>("proofreading session");
} // namespace

void CountProofreader::Attach(const ProjectServices& services)
{
    m_project = &services.project;
    m_screens = services.screenText;
}

void CountProofreader::Update(const FeatureFrame& frame)
{
    if (m_project->GetCountingPointManager()->GetState() == CountingPointManager::Proofreading)
        Update(frame.seconds, frame.geometry, m_screens, m_project);
}

void CountProofreader::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

void CountProofreader::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = db;
    // Cleared first, so that a read that throws can't leave another project's results on show.
    m_session = {};
    m_session = m_db.GetRecord<ProofSession>(m_db.ScopedKey(ProofSession::k_name));
}

void CountProofreader::ClearSession()
{
    m_session = {};
    m_db.Delete(ProofSession::k_name);
}

void CountProofreader::PrintSessionResults(ScreenText* screens) const
{
    screens->PushTextline("<c#20a0d0ff>Proofread Session Results:</c>");
    PrintCounts(*screens, m_session);
    screens->PushTextline("<c#20a0d0ff>%d of %d Regions Proofed</c>", m_session.regionsProofed, m_session.regionCount);
    PrintEstimate(*screens, m_session);
    screens->PushTextline("<c#20a0d0ff>Total Time to Proof: %f seconds</c>", m_session.totalTime);
    screens->PushTextline("<c#606060ff>Statistics can be exported with counting points</c>");
    screens->PushTextline("<c#606060ff>from the annotations menu.</c>");
}

// Leaves the bounds and the stride alone; `ComputeRegions` calls this first and then divides those
// same bounds.
void CountProofreader::Reset()
{
    m_strideCoverage.clear();
    m_running.regionOrigins.clear();
    m_running.visitedRegions.clear();
    m_running.regionCounts.clear();
    m_running.regionTimes.clear();
    m_running.falsePositives = m_running.falseNegatives = m_running.regionsProofed = m_running.originalCount = 0;
}

// The corners may come in any order. Call this before `ComputeRegions`, which reads the sorted
// bounds.
void CountProofreader::SetBounds(const Box& corners)
{
    m_running.boundsMin = glm::min(corners.first, corners.second);
    m_running.boundsMax = glm::max(corners.first, corners.second);
}

bool CountProofreader::ComputeRegions(const std::vector<glm::vec3>& positions)
{
    Reset();
    auto grid = Counts::RegionGrid::Divide(m_running.boundsMin, m_running.boundsMax, positions);
    if (!grid)
    {
        QZERROR("Cannot proofread: more than %d points lie too close together to be divided into regions.",
                Counts::RegionGrid::k_maxPointsPerRegion);
        return false;
    }

    // Taken before the origins are moved out of the grid.
    const int count = int(grid->origins.size());
    m_running.originalCount = int(positions.size());
    m_running.regionCount = count;
    m_running.regionSize = grid->regionSize;
    m_running.regionOrigins = std::move(grid->origins);
    for (int region = 0; region < count; ++region)
    {
        m_running.regionCounts[region] = grid->counts[region];
        m_running.regionTimes[region] = 0;
    }
    // Strides up to two short of the region count, and stride 1, which visits every region, for a grid of any size.
    // Without it a grid of two would offer only the default stride 2, which visits one region, at the coverage of all.
    const int maxStride = std::max(count - 2, 1);
    // The division rounds up, as a last partial stride still visits a region. With 10 regions,
    // stride 3 visits 0, 3, 6 and 9, a coverage of 40%.
    for (int stride = 1; stride <= maxStride; ++stride)
        m_strideCoverage[stride] = 100.0f * float((count + stride - 1) / stride) / float(count);
    return true;
}

bool CountProofreader::HasCurrentRegion() const
{
    // The cast turns a negative index into a huge one, so a single comparison rejects it, an index
    // past the end and an empty grid.
    return size_t(m_running.currentRegion) < m_running.regionOrigins.size();
}

CountProofreader::Box CountProofreader::GetRegionBox() const
{
    if (!HasCurrentRegion())
        return {m_running.boundsMin, m_running.boundsMax};

    const glm::vec3& origin = m_running.regionOrigins[m_running.currentRegion];
    // The margin is added on both sides, so a region 10 wide is shown 12 wide. The drawn edges
    // still mark the region itself.
    const glm::vec3 margin =
        m_running.regionSize * (ConfigManager::GetBoolVariable("showProofRegionOvelap") ? k_overlapFraction : 0.0f);
    return {origin - margin, origin + m_running.regionSize + margin};
}

int CountProofreader::GetMaxStride() const { return m_strideCoverage.empty() ? 2 : m_strideCoverage.rbegin()->first; }

float CountProofreader::GetCoverageForStride(int stride) const
{
    // With one stride or none on offer, coverage counts as full. Otherwise a stride outside 1 to
    // `GetMaxStride` makes `at` throw.
    return m_strideCoverage.size() < 2 ? 100 : m_strideCoverage.at(stride);
}

// A region counts as proofed on entry, and only once, so coming back to it doesn't raise the
// percentage.
void CountProofreader::Visit(int region)
{
    m_running.currentRegion = region;
    if (std::ranges::find(m_running.visitedRegions, region) != m_running.visitedRegions.end())
        return;

    m_running.visitedRegions.push_back(region);
    ++m_running.regionsProofed;
    m_running.percentProofed = 100.0f * float(m_running.regionsProofed) / float(m_running.regionOrigins.size());
}

void CountProofreader::Start()
{
    if (!HasRegions())
        return;

    // Systematic sampling is only unbiased from a random start.
    std::random_device random;
    const int choices = std::clamp(m_running.stride - 1, 1, int(m_running.regionOrigins.size()));
    Visit(std::uniform_int_distribution(0, choices - 1)(random));
}

// Replaces whatever is running with a copy of the last results. Stride coverage isn't part of a
// session, so until the next `ComputeRegions` the maximum stride is 2 and coverage reads 100.
void CountProofreader::ResumeSession()
{
    m_running = m_session;
    m_strideCoverage.clear();
}

bool CountProofreader::NextRegion()
{
    // Widened so that the sum can't overflow. At region 7 of 10 with stride 3, the next would be
    // 10, so the call returns false and the current region stays.
    const int64_t next = int64_t(m_running.currentRegion) + m_running.stride;
    if (next < 0 || next >= std::ssize(m_running.regionOrigins))
        return false;
    Visit(int(next));
    return true;
}

// Moves only the index, without `Visit`, so the proofed count stays as it is. With stride 3,
// region 7 goes back to 4, while region 1 stays put.
void CountProofreader::PreviousRegion()
{
    if (m_running.stride > 0 && m_running.currentRegion >= m_running.stride)
        m_running.currentRegion -= m_running.stride;
}

// Passing false takes back an earlier addition. A region of 12 points becomes 13 with one addition
// and 12 again after one deletion, yet both errors remain counted.
void CountProofreader::RecordAddition(bool isMade)
{
    if (!HasCurrentRegion())
        return;
    m_running.falseNegatives += isMade ? 1 : -1;
    m_running.regionCounts[m_running.currentRegion] += isMade ? 1 : -1;
}

void CountProofreader::RecordDeletion(bool isMade)
{
    if (!HasCurrentRegion())
        return;
    m_running.falsePositives += isMade ? 1 : -1;
    m_running.regionCounts[m_running.currentRegion] -= isMade ? 1 : -1;
}

// Packs the mean, standard deviation and sampling error as x, y and z, summarised afresh from the
// running session.
glm::vec3 CountProofreader::ComputeStatistics()
{
    m_running.Summarise();
    return {m_running.regionMean, m_running.regionStdDev, m_running.samplingError};
}

void CountProofreader::PrintProgress(ScreenText& screens)
{
    m_running.Summarise();
    PrintCounts(screens, m_running);
    PrintEstimate(screens, m_running);
    screens.PushTextline("<c#20a0d0ff>Current Subregion Time: %f seconds</c>",
                         m_running.regionTimes[m_running.currentRegion]);
}

void CountProofreader::Update(float seconds, GeometryRenderer* renderer, ScreenText* screens, BaseProject* project)
{
    if (!HasCurrentRegion())
        return;

    // Added before printing, so the time shown includes this frame.
    m_running.regionTimes[m_running.currentRegion] += seconds;
    PrintProgress(*screens);
    DrawRegionEdges(*renderer, m_running.regionOrigins[m_running.currentRegion], m_running.regionSize);
    ClipVolume(project, GetRegionBox());
}

void CountProofreader::FinishSession()
{
    // Keeps a second call from overwriting the finished results with an empty session, since
    // `Reset` below removes the regions.
    if (!HasRegions())
        return;

    m_running.Summarise();
    m_session = m_running;
    Reset();
}

// `FinishSession` leaves the last clip in place, so this has to be called to bring back the full
// volume.
void CountProofreader::ShowWholeVolume(BaseProject* project) { ClipVolume(project, std::nullopt); }
