/*
 * Holds a fixed set of traces, each mapping frames to positions, answers lookups by frame or by
 * distance, and draws the traces with a marker for the current frame. An edit checks the id,
 * changes the map in memory and then stores the whole trace. Lookups go through `GetPoints`, which
 * gives an empty map for an id out of range, so they need no check of their own. Export reads the
 * traces in memory, while import goes to the database.
 */
#include "foundation/pointtracemanager/pointtracemanager.h"

#include "configsettings/configmanager.h"
#include "foundation/annotationfiles/pointseries.h"
#include "foundation/pointtracemanager/storage/tracestorage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"

namespace
{
constexpr std::pair<bool, glm::vec3> k_noPosition{false, glm::vec3(0)};
constexpr float k_recordedMarkerScale = 3;
constexpr int k_interpolatedMarkerAlpha = 120;

bool IsTraceID(int id) { return id >= 0 && id < PointSeries::k_count; }

// Initialising this constant registers the feature during static initialisation.
const bool k_registered = ProjectFeatureRegistry::Register<PointTraceManager>("point traces");
} // namespace

void PointTraceManager::Attach(const ProjectServices& services) { m_project = &services.project; }

void PointTraceManager::Update(const FeatureFrame& frame) { Update(frame.geometry, m_project); }

void PointTraceManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

void PointTraceManager::Unload() { ClearAllTrace(); }

PointTraceManager::PointTraceManager() : m_traces(TraceStorage::CreateEmpty()) {}

void PointTraceManager::InjectDB(ProjectIO::DBAccessor db)
{
    // Emptied first and set last, so an exception from the load leaves the accessor unset and
    // skips the assignment of the traces.
    m_db = {};
    m_traces = TraceStorage::Load(db, m_traces);
    m_db = db;
}

void PointTraceManager::InsertPoint(int id, Trace::PointMap::key_type frame, glm::vec3 position)
{
    if (!IsTraceID(id))
        return;
    // A second point at the same frame replaces the first.
    m_traces[id].pointMap[frame] = position;
    Save(id);
}

void PointTraceManager::ErasePoint(int id, Trace::PointMap::key_type frame)
{
    if (!IsTraceID(id))
        return;
    // Erasing a frame without a point changes nothing, though the trace is still saved.
    m_traces[id].pointMap.erase(frame);
    Save(id);
}

void PointTraceManager::ClearAllTrace()
{
    // Only the points go. The vector keeps its elements, because ids index it directly.
    for (Trace& trace : m_traces)
        trace.pointMap.clear();
}

void PointTraceManager::Save(int id)
{
    // The id is used unchecked here, so callers must have tested it.
    if (!ConfigManager::GetBoolVariable("demoMode"))
        TraceStorage::Save(m_db, m_traces[id]);
}

const PointTraceManager::Trace::PointMap& PointTraceManager::GetPoints(int id) const
{
    // Static because it is returned by reference and must outlive the call.
    static const Trace::PointMap k_none;
    return IsTraceID(id) ? m_traces[id].pointMap : k_none;
}

PointTraceManager::NearestPoint PointTraceManager::GetNearestPoint(glm::vec3 position) const
{
    NearestPoint nearest{-1, PointSeries::k_count, glm::vec3(0)};
    float nearestDistance = 1e12f;
    for (int id = 0; id < PointSeries::k_count; ++id)
    {
        for (const auto& [frame, point] : GetPoints(id))
        {
            // The strict comparison keeps the first of equally distant points, so a tie goes to
            // the lower id and then to the earlier frame.
            if (const float distance = glm::distance(point, position); distance < nearestDistance)
            {
                nearestDistance = distance;
                nearest = {int(frame), id, point};
            }
        }
    }
    return nearest;
}

std::pair<bool, glm::vec3> PointTraceManager::GetPositionAtFrame(int id, Trace::PointMap::key_type frame) const
{
    const Trace::PointMap& points = GetPoints(id);
    if (points.empty())
        return k_noPosition;

    // With points at 10 and 20, frame 5 gives the first, frame 25 the last and frame 10 its own,
    // all marked true. Only frames 11 to 19 reach the interpolation.
    const auto after = points.upper_bound(frame);
    if (after == points.begin())
        return {true, after->second};
    const auto before = std::prev(after);
    if (after == points.end() || before->first == frame)
        return {true, before->second};

    // The frame lies strictly between the two points here, so both differences are positive and
    // the divisor is never zero. Between 10 and 20, frame 13 has a share of 0.3.
    const float share = float(frame - before->first) / float(after->first - before->first);
    return {false, before->second + (after->second - before->second) * share};
}

std::pair<bool, glm::vec3> PointTraceManager::GetPositionLowerBoundAtFrame(int id,
                                                                           Trace::PointMap::key_type frame) const
{
    const Trace::PointMap& points = GetPoints(id);
    // Nothing precedes the first point at its own frame, so that counts as no position. With
    // points at 10 and 20, frame 10 gives false, frame 20 the point of 10, frame 25 that of 20,
    // and frame 5 that of 10.
    if (points.empty() || points.begin()->first == frame)
        return k_noPosition;

    const auto notBefore = points.lower_bound(frame);
    return {true, (notBefore == points.begin() ? notBefore : std::prev(notBefore))->second};
}

std::pair<bool, glm::vec3> PointTraceManager::GetPositionUpperBoundAtFrame(int id,
                                                                           Trace::PointMap::key_type frame) const
{
    const Trace::PointMap& points = GetPoints(id);
    // The search is strict: with points at 10 and 20, frame 10 gives the point of 20 and frame 20
    // gives none. An empty trace ends up at `end` as well.
    const auto after = points.upper_bound(frame);
    return after == points.end() ? k_noPosition : std::pair(true, after->second);
}

void PointTraceManager::Update(GeometryRenderer* renderer, BaseProject* project)
{
    if (!m_showPoints || !renderer)
        return;

    const float radius = ConfigManager::GetFloatVariable("radiusMultiplier") * m_defaultPointRadius;
    for (int id = 0; id < PointSeries::k_count; ++id)
    {
        if (GetPoints(id).empty())
            continue;

        const glm::ivec3 color = GetColorByID(id);
        for (const auto& [frame, position] : GetPoints(id))
            renderer->AddVertex(position, radius, {color, 255});

        // Without a project, or with a single frame, there is neither line nor marker, and the
        // points added above are committed singly below.
        if (project && project->GetFrameCount() > 1)
        {
            renderer->CommitPointLine();
            // A negative current frame is looked up as 0. The trace has points here, so false can
            // only mean an interpolated position.
            const auto [isRecorded, position] = GetPositionAtFrame(id, std::max(project->GetCurrentFrameId(), 0));
            // A recorded position, including one held beyond either end, gets an opaque marker of
            // three times the radius; an interpolated one gets the plain radius and is
            // translucent.
            renderer->AddVertex(position, isRecorded ? k_recordedMarkerScale * radius : radius,
                                {color, isRecorded ? 255 : k_interpolatedMarkerAlpha});
        }
        // Commits the marker alone if the line has already been committed, otherwise all points of
        // the trace.
        renderer->CommitPoints();
    }
}

glm::ivec3 PointTraceManager::GetColorByID(int id) const { return PointSeries::GetColor(id); }

std::string PointTraceManager::GetColorNameByID(int id) { return PointSeries::GetName(id); }

// An unknown name gives -1, which the id checks turn away.
int PointTraceManager::GetIDNameByColor(std::string name) { return PointSeries::FindByName(name).value_or(-1); }

bool PointTraceManager::DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const
{
    return TraceStorage::ExportCSV(m_traces, path, frame);
}

bool PointTraceManager::DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const
{
    return TraceStorage::ExportJSON(m_traces, path, frame);
}

bool PointTraceManager::IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return TraceStorage::ImportCSV(m_db, path, frame);
}

bool PointTraceManager::IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return TraceStorage::ImportJSON(m_db, path, frame);
}
