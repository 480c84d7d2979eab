/*
 * Keeps the project's counted points in step with the database, a shared session and the screen.
 * Edits change the list, the count per series and the total together, are stored only if the
 * session allows it, and are then announced. Temporary points, such as those a proofreader adds,
 * live in a separate list until ClearTempPoints accepts them into the real one or puts them aside.
 * Each update shows proofreading results, reloads the stored points when a session has ended,
 * takes over shared changes and draws. A database must be injected before points are stored.
 */
#include "foundation/countingpointmanager/countingpointmanager.h"

#include "configsettings/configmanager.h"
#include "foundation/annotationfiles/pointseries.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/countingpointmanager/counts/countfiles.h"
#include "foundation/roimanager/roimanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/editpolicy.h"
#include "projects/features/projectfeatureregistry.h"
#include "projects/projecthost.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <exception>

using Box = CountProofreader::Box;

namespace
{
const std::string k_lastTempPoints = "lastTempPoints";
// Its colour lies past the series and the eraser, and ErasePoint ignores it, so the result of
// GetNearestPoint can be passed on without a check.
constexpr Records::ColorPoint k_noPoint{glm::vec3(0), 9, -1};
// Tells a temporary point from a stored one in GetNearestProofPoint, and differs from the -1 of
// k_noPoint.
constexpr int k_temporaryID = -2;
constexpr float k_farAway = 1e12f;
constexpr int k_toggleSeriesVoiceCommand = 4;
/// More do not fit into one update of a session.
constexpr size_t k_mostSharedPoints = 2999;

// The corners may come in any order, as the smaller and larger coordinates are sorted out per
// axis. Points on the border are inside.
bool Contains(const Box& box, const glm::vec3& point)
{
    return glm::all(glm::greaterThanEqual(point, glm::min(box.first, box.second))) &&
           glm::all(glm::lessThanEqual(point, glm::max(box.first, box.second)));
}

// Compares coordinates exactly, so the caller must pass a position taken from the list and not one
// computed anew. Of equal points only the first goes.
bool EraseFirst(std::vector<glm::vec3>& points, const glm::vec3& point)
{
    const auto found = std::ranges::find(points, point);
    if (found == points.end())
        return false;
    points.erase(found);
    return true;
}

// The initialiser does the registering while the program starts; the value itself is not needed.
const bool k_registered = ProjectFeatureRegistry::Register<CountingPointManager>("counting points");
} // namespace

void CountingPointManager::Attach(const ProjectServices& services)
{
    Share({services.session, services.world}, services.events);
    m_narration = services.narration;
    SetProject(&services.project);
    m_screens = services.screenText;
}

void CountingPointManager::Update(const FeatureFrame& frame)
{
    Update(frame.seconds, frame.geometry, m_screens, m_project);
}

void CountingPointManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

CountingPointManager::CountingPointManager()
{
    ResetCountMap();
    // The eraser's id is left out, so a point that carries it is not drawn.
    for (int series = 0; series < PointSeries::k_count; ++series)
        m_visibleSeries.insert(series);
    ConfigManager::SetIntVariable("autoCountChn", 0);
}

CountingPointManager::~CountingPointManager() = default;

// The other way to be connected, beside Attach: no project is set here, and GetProject asks the
// lender for the current one. A null core takes the services away again.
void CountingPointManager::InjectCore(const ServiceLender* core)
{
    m_lender = core;
    Share(core ? core->GetSessionServices() : SessionServices(), core ? core->GetEventManager() : nullptr);
    m_narration = core ? core->GetNarrationStatus() : nullptr;
}

void CountingPointManager::Share(const SessionServices& session, ZR::EventManager* events)
{
    m_session = session;
    if (events)
        events->Subscribe<VoiceCmd::VoiceCommandEvent>(this);
}

bool CountingPointManager::MayStore() const { return MayStoreEdits(m_session.client); }

void CountingPointManager::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = db;
    // Should a record be damaged, new points must still not take the ids of the stored ones.
    m_points.clear();
    m_countmap = Counts::CountBySeries(m_points);
    m_count = 0;
    m_uniqueID = Counts::LoadNextID(m_db, m_points);

    // If this throws, the list is empty and the id counter already stands, which is what
    // ReloadStoredPoints relies on when it catches the error.
    m_points = Counts::LoadPoints(m_db);
    m_countmap = Counts::CountBySeries(m_points);
    m_count = int(m_points.size());
    m_uniqueID = Counts::LoadNextID(m_db, m_points);
    // Brings back the temporary points that ClearTempPoints put aside earlier.
    m_lastTempPoints = m_db.GetRecord<std::vector<glm::vec3>>(m_db.ScopedKey(k_lastTempPoints));
    SetShowCount(true);
}

BaseProject* CountingPointManager::GetProject() const
{
    // A project set directly wins over the lender's, and without either the result is null, which
    // callers must check.
    if (m_project || !m_lender)
        return m_project;
    const ProjectHost* host = m_lender->GetProjectHost();
    return host ? host->GetCurrentProject() : nullptr;
}

CountProofreader* CountingPointManager::GetProofreader() const
{
    return GetProject() ? GetProject()->GetCountProofreader() : nullptr;
}

const std::string& CountingPointManager::GetColorNameByID(int id) { return PointSeries::GetName(id); }

glm::ivec3 CountingPointManager::GetColorByID(int id) const { return PointSeries::GetColor(id); }

// Points

void CountingPointManager::AppendPoints(const std::vector<glm::vec3>& positions, int color)
{
    for (const glm::vec3& position : positions)
    {
        // The id is taken and the counter moved on in one step, so points added together get
        // consecutive ids: from 5, three points get 5, 6 and 7, and the counter stands at 8.
        m_points.push_back({position, color, m_uniqueID++});
        ++m_countmap[color];
        ++m_count;
    }
    // The new points are the tail of the list, so only they are written, along with the next free
    // id. In a session where this client may not store, they stay in memory.
    if (MayStore())
        Counts::StorePoints(m_db, std::span(m_points).last(positions.size()), m_uniqueID);
}

bool CountingPointManager::RemovePoint(int id)
{
    const auto found = std::ranges::find(m_points, id, &ColorPoint::uniqueID);
    if (found == m_points.end())
        return false;

    // Both counts are lowered before the erase, which makes `found` invalid.
    --m_countmap[found->color];
    --m_count;
    m_points.erase(found);
    if (MayStore())
        Counts::DeletePoint(m_db, id);
    return true;
}

// Ends an edit made by hand: the other participants get the new list, the proofreader's session is
// cleared, and the menus are marked for a redraw. AppendPoints and RemovePoint leave this to their
// callers, since proofreading uses them without wanting its session cleared.
void CountingPointManager::FinishEdit()
{
    SyncCountingPoints();
    if (CountProofreader* proofreader = GetProofreader())
        proofreader->ClearSession();
    m_areMenusDirty = {true, true};
}

void CountingPointManager::InsertPoint(glm::vec3 position, int color)
{
    AppendPoints({position}, color);
    m_showCount = true;
    FinishEdit();
}

void CountingPointManager::ErasePoint(ColorPoint point)
{
    if (point.color < 0 || point.color >= k_noPoint.color)
        return;
    RemovePoint(point.uniqueID);
    FinishEdit();
}

void CountingPointManager::EraseAllPoints()
{
    // Points that stay in the database keep their ids.
    if (MayStore() && Counts::DeleteAllPoints(m_db))
        m_uniqueID = 0;
    // The list in memory is emptied even if the database kept its points. In that case the id
    // counter has not been reset, so new points cannot collide with the stored ones.
    m_points.clear();
    m_countmap = Counts::CountBySeries(m_points);
    m_count = 0;
    FinishEdit();
}

CountingPointManager::ColorPoint CountingPointManager::GetNearestPoint(glm::vec3 position) const
{
    const auto distance = [&](const ColorPoint& point) { return glm::distance(point.position, position); };
    const auto nearest = std::ranges::min_element(m_points, {}, distance);
    // An empty list, or a nearest point at k_farAway or beyond, gives k_noPoint.
    return nearest != m_points.end() && distance(*nearest) < k_farAway ? *nearest : k_noPoint;
}

void CountingPointManager::ResetCountMap()
{
    for (int series = 0; series < PointSeries::k_count; ++series)
        m_countmap[series] = 0;
}

void CountingPointManager::SyncCountingPoints()
{
    if (!m_session.client)
        return;
    m_session.client->UpdateCountingPoints(m_points);
    m_session.client->UpdateCountingPointColorMap(m_countmap);
}

// Temporary points

void CountingPointManager::InsertTempPoints(const std::vector<glm::vec3>& points,
                                            const std::pair<glm::vec3, glm::vec3>& bounds)
{
    // Each point is clamped into the box rather than dropped, so `bounds.first` must be the lower
    // corner on every axis: with bounds 0 to 10, a coordinate of 12 becomes 10.
    for (const glm::vec3& point : points)
        m_tempPoints.push_back(glm::min(glm::max(point, bounds.first), bounds.second));
    SetShowCount(true);
}

void CountingPointManager::AddTempPoint(glm::vec3& position)
{
    // The proofreader counts additions and their withdrawal: true here, false in EraseProofPoint
    // when a temporary point is removed.
    if (CountProofreader* proofreader = GetProofreader())
        proofreader->RecordAddition(true);
    m_tempPoints.push_back(position);
    SetShowCount(true);
}

// Ends the life of the temporary points. Accepted ones become real points of the automatic count's
// series; rejected ones are stored and kept as the last result, which ChooseTempPointsList can
// bring back.
void CountingPointManager::ClearTempPoints(bool accept)
{
    if (accept)
    {
        AppendPoints(m_tempPoints, m_autoCountColor);
        // With 2999 points or fewer in all, the whole list is sent to the session; above that this
        // method sends nothing.
        if (m_points.size() <= k_mostSharedPoints)
            SyncCountingPoints();
    }
    else
    {
        m_db.PutRecord(m_db.ScopedKey(k_lastTempPoints), m_tempPoints);
        m_lastTempPoints = m_tempPoints;
    }
    m_tempPoints.clear();
    m_drawTempPoints = false;
}

void CountingPointManager::ChooseTempPointsList(bool keepCurrent)
{
    // The points put aside replace the current temporary ones, or are given up in favour of them;
    // in both cases the list set aside is empty afterwards.
    if (!keepCurrent)
        m_tempPoints = m_lastTempPoints;
    m_db.Delete(k_lastTempPoints);
    m_drawLastTempPoints = false;
    m_lastTempPoints.clear();
}

void CountingPointManager::SetDrawLastTempPoints(bool draw)
{
    m_drawLastTempPoints = draw && !m_lastTempPoints.empty() && ConfigManager::GetBoolVariable("showLastCountResult");
}

// Proofreading

Box CountingPointManager::GetRegionOrVolume(const BaseProject& project)
{
    const ROIManager* regions = project.GetROIManager();
    if (regions->GetIsRoiDrawn())
        return {regions->GetMin(), regions->GetMax()};
    return project.GetTransformation()->GetBounds();
}

void CountingPointManager::SetupProofreading()
{
    CountProofreader* proofreader = GetProofreader();
    if (!proofreader)
        return;

    const Box bounds = GetRegionOrVolume(*GetProject());
    std::vector<glm::vec3> positions;
    for (const ColorPoint& point : m_points)
    {
        // Points of hidden series and those outside the box take no part in dividing the volume
        // into regions.
        if (m_visibleSeries.contains(point.color) && Contains(bounds, point.position))
            positions.push_back(point.position);
    }
    proofreader->SetBounds(bounds);
    proofreader->ComputeRegions(positions);
}

void CountingPointManager::StartProofreading()
{
    // The state and the drawing of temporary points are set even if the project has no
    // proofreader.
    m_state = Proofreading;
    if (CountProofreader* proofreader = GetProofreader())
        proofreader->Start();
    m_drawTempPoints = true;
}

void CountingPointManager::ResumeProofreading()
{
    m_state = Proofreading;
    if (CountProofreader* proofreader = GetProofreader())
        proofreader->ResumeSession();
    m_drawTempPoints = true;
}

void CountingPointManager::StopProofreading()
{
    // Comes first, so that the accepted points are in the list before the state changes. It avoids
    // FinishEdit, which would clear the session that is finished and stored below.
    ClearTempPoints(true);
    m_state = Counting;
    m_areMenusDirty = {true, true};
    // Restarts the time for which ShowProofResults prints the results.
    m_proofOutputTimer = 0;

    CountProofreader* proofreader = GetProofreader();
    if (!proofreader)
        return;
    // The session must be finished before it is read for storing.
    proofreader->FinishSession();
    if (MayStore())
        m_db.PutRecord(m_db.ScopedKey(Counts::ProofSession::k_name), proofreader->GetSession());

    // Restores the view after proofreading: the region of interest if one is drawn, otherwise the
    // whole volume.
    if (ROIManager& regions = *GetProject()->GetROIManager(); regions.GetIsRoiDrawn())
        regions.SetShowRoi(true);
    else
        CountProofreader::ShowWholeVolume(GetProject());
}

std::pair<int, glm::vec3> CountingPointManager::GetNearestProofPoint(glm::vec3& position) const
{
    // This is also the answer when nothing lies nearer than k_farAway: the temporary id at the
    // origin.
    std::pair<int, glm::vec3> nearest(k_temporaryID, glm::vec3(0));
    float least = k_farAway;
    const auto consider = [&](int id, const glm::vec3& candidate) {
        // Only a strictly smaller distance replaces the best so far, and temporary points are
        // tried first, so a temporary point wins over a stored one at the same place.
        if (const float distance = glm::distance(candidate, position); distance < least)
        {
            least = distance;
            nearest = {id, candidate};
        }
    };

    for (const glm::vec3& point : m_tempPoints)
        consider(k_temporaryID, point);
    for (const ColorPoint& point : m_points)
        consider(point.uniqueID, point.position);
    return nearest;
}

bool CountingPointManager::EraseProofPoint(glm::vec3& position, int id)
{
    CountProofreader* proofreader = GetProofreader();
    // Temporary points are matched by position and come first, as they share one id. Only if none
    // matches is `id` used to remove a stored point.
    if (EraseFirst(m_tempPoints, position))
    {
        if (proofreader)
            proofreader->RecordAddition(false);
        return true;
    }

    if (proofreader)
        proofreader->RecordDeletion(true);
    return RemovePoint(id);
}

void CountingPointManager::MoveProofPoint(glm::vec3& from, glm::vec3& to)
{
    EraseFirst(m_tempPoints, from);
    m_tempPoints.push_back(to);
}

// Files

bool CountingPointManager::DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return Counts::WriteCSV(path, frame, m_points, m_db);
}

bool CountingPointManager::DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return Counts::WriteJSON(path, frame, m_points, m_db);
}

bool CountingPointManager::IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return Import(Counts::ReadCSV(path, frame));
}

bool CountingPointManager::IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return Import(Counts::ReadJSON(path, frame));
}

bool CountingPointManager::IngestCSVFromVaa3D(const boost::filesystem::path& path, const glm::vec3 size)
{
    return Import(Counts::ReadVaa3DMarkers(path, size));
}

bool CountingPointManager::Import(const std::optional<std::vector<ColorPoint>>& points)
{
    // Points are replaced in the database only after the whole file has been read; a file that
    // fails to parse changes nothing.
    if (!points || !Counts::ReplacePoints(m_db, *points))
        return false;

    m_countmap = Counts::CountBySeries(*points);
    m_uniqueID = m_count = int(points->size());
    SetShowCount(true);
    return true;
}

// Display

void CountingPointManager::SetShowCount(bool show, std::pair<bool, bool> menusDirty)
{
    m_showCount = show;
    m_areMenusDirty = menusDirty;
}

void CountingPointManager::SetShowOutsideROI(bool show, std::pair<bool, bool> menusDirty)
{
    m_showOutsideROI = show;
    m_areMenusDirty = menusDirty;
}

void CountingPointManager::EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event)
{
    // The second word names the series, so a command with fewer than two words is ignored.
    if (event.commandId != k_toggleSeriesVoiceCommand || event.words.size() < 2)
        return;
    if (const std::optional<int> series = PointSeries::FindByWord(event.words[1]);
        series && !m_visibleSeries.erase(*series))
        m_visibleSeries.insert(*series);
}

void CountingPointManager::Update(float seconds, GeometryRenderer* renderer, ScreenText* screens, BaseProject* project)
{
    ShowProofResults(seconds, screens);
    // Stands before the return below, so the stored points come back after a session even while
    // points are hidden.
    if (m_sharedPoints.HasEnded(m_session.client, m_narration))
        ReloadStoredPoints();
    if (!m_showCount)
        return;
    if (m_session.world && m_session.world->m_isDirty)
        TakeSharedPoints();
    if (renderer && project)
        Draw(*renderer, *project);
}

void CountingPointManager::ShowProofResults(float seconds, ScreenText* screens)
{
    if (m_proofOutputTimer < k_proofOutputSeconds)
        m_proofOutputTimer += seconds;

    // Results are printed for k_proofOutputSeconds after proofreading stops, or for as long as the
    // last output is asked for, but not during proofreading.
    const bool isWanted = m_proofOutputTimer < k_proofOutputSeconds || m_showLastProofOutput;
    if (isWanted && m_state != Proofreading && screens && GetProofreader())
        GetProofreader()->PrintSessionResults(screens);
}

void CountingPointManager::TakeSharedPoints()
{
    const StateSync::WorldState& world = *m_session.world;
    world.m_buffer.ReadSlot(StateSync::Sections::CountingPoints, m_points);
    world.m_buffer.ReadSlot(StateSync::Sections::CountingPointColorMap, m_countmap);
    m_count = int(m_points.size());

    // The higher counter wins, so that no id is given out twice. With 12 here and 9 in the
    // session, 12 is sent; with 15 in the session, 15 is taken over.
    const int sharedID = world.Values().countingPointUniqueID;
    if (sharedID < m_uniqueID)
        m_session.client->UpdateCountingPointUniqueID(m_uniqueID);
    else
        m_uniqueID = sharedID;
}

/// Whether the points are shown stays as the user set it.
void CountingPointManager::ReloadStoredPoints()
{
    // InjectDB switches the points on, so the user's choice is saved here and restored after
    // success and failure alike.
    const bool isShown = m_showCount;
    try
    {
        InjectDB(m_db);
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not load the project's counting points: %s", error.what());
    }
    m_showCount = isShown;
}

void CountingPointManager::Draw(GeometryRenderer& renderer, const BaseProject& project) const
{
    constexpr glm::ivec3 k_temporaryColor{255, 0, 255};
    constexpr glm::ivec4 k_putAsideColor{0, 255, 255, 255};
    constexpr int k_faintAlpha = 25;

    const float radius = ConfigManager::GetFloatVariable("radiusMultiplier") * GetDefaultPointRadius();
    const bool isProofreading = m_state == Proofreading;
    const bool showsOtherRegions = ConfigManager::GetBoolVariable("showAllProofPoints");
    // Needs the project's proofreader even outside proofreading, as the box is fetched on every
    // call.
    const Box proofBox = project.GetCountProofreader()->GetRegionBox();
    const ROIManager* regions = project.GetROIManager();
    const bool hidesOutsideROI = regions->GetShowRoi() && !m_showOutsideROI;

    // The region of interest is tested first and hides a point completely. During proofreading a
    // point outside the current box is drawn faintly, or not at all if other regions are switched
    // off.
    const auto add = [&](const glm::vec3& position, const glm::ivec3& color) {
        if (hidesOutsideROI && !Contains({regions->GetMin(), regions->GetMax()}, position))
            return;
        if (!isProofreading || Contains(proofBox, position))
            renderer.AddVertex(position, radius, {color, 255});
        else if (showsOtherRegions)
            renderer.AddVertex(position, radius, {color, k_faintAlpha});
    };

    for (const ColorPoint& point : m_points)
    {
        if (m_visibleSeries.contains(point.color))
            add(point.position, GetColorByID(point.color));
    }
    if (m_drawTempPoints)
    {
        // During proofreading temporary points take the colour of the series they will join when
        // accepted; otherwise they stand out in their own.
        for (const glm::vec3& position : m_tempPoints)
            add(position, isProofreading ? GetColorByID(m_autoCountColor) : k_temporaryColor);
    }
    if (m_drawLastTempPoints)
    {
        // Points put aside skip the filters above and are drawn wherever they lie.
        for (const glm::vec3& position : m_lastTempPoints)
            renderer.AddVertex(position, radius, k_putAsideColor);
    }
    // The vertices added above are handed over together, after all three lists.
    renderer.CommitPoints();
}
