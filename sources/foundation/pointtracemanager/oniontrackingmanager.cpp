/*
 * Keeps a map of numbered point series, records where grabbed handles are, and draws each series
 * at the project's current frame. The per-frame update first reloads the stored series if a shared
 * session has ended, then may take over a received snapshot, and then syncs each series with its
 * handle before drawing it. Edits find their series by handle, change the map, and then store and
 * publish it. A hash of the encoded map tells a snapshot that differs from the present series from
 * one that does not.
 */
#include "foundation/pointtracemanager/oniontrackingmanager.h"

#include "application/sceneservices.h"
#include "configsettings/configmanager.h"
#include "foundation/pointtracemanager/storage/onionstorage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/editpolicy.h"
#include "projects/features/projectfeatureregistry.h"
#include "statesync/worldstate.h"
#include "zrframework/sha256.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <algorithm>
#include <exception>

using Records::OnionPointSeries;

namespace
{
constexpr float k_stepWidth = 0.0006f;
constexpr int k_stepAlpha = 40;
constexpr float k_trailWidth = 0.00025f;
constexpr int k_trailAlpha = 100;
constexpr float k_highlightScale = 1.15f;
constexpr glm::ivec4 k_highlightColor{255, 60, 0, 255};
constexpr int k_dimming = 5;
constexpr float k_labelHeight = 0.015f;
constexpr float k_labelPixelSize = 0.00025f;
constexpr glm::ivec2 k_labelSize{50, 35};

/// Where the series was last seen, or else where it will first be.
glm::vec3 GetShownPosition(const OnionPointSeries& series, int frame)
{
    // With points at frames 3 and 8, frame 5 gives the point of 3, frame 8 its own, and frame 1
    // the point of 3. The map must not be empty, since an entry is dereferenced in every case.
    const auto after = series.m_framePositions.upper_bound(frame);
    return (after == series.m_framePositions.begin() ? after : std::prev(after))->second;
}

void PlaceHandle(OnionPointSeries& series, const glm::vec3& position)
{
    series.m_grabHandle->SetPositionAndRotation(position, glm::mat4(1));
    series.m_isGrabHandleDirty = false;
}

/// The newest of the positions before the frame; they run back to `rend`.
auto FindPast(const OnionPointSeries& series, int frame)
{
    // A reverse iterator refers to the entry before its base, so the search starts just below the
    // frame. With points at 3, 5 and 8, frame 5 starts at 3, and frame 3 gives `rend` at once.
    return std::make_reverse_iterator(series.m_framePositions.lower_bound(frame));
}

void DrawTrail(GeometryRenderer& renderer, const OnionPointSeries& series, int frame)
{
    for (auto past = FindPast(series, frame); past != series.m_framePositions.rend(); ++past)
        renderer.AddVertex(past->second, k_trailWidth, {series.m_color, k_trailAlpha});
    renderer.CommitLines();
}

// Registration is a side effect of initialising this constant during static initialisation.
const bool k_registered = ProjectFeatureRegistry::Register<OnionTrackingManager>("onion series");
} // namespace

void OnionTrackingManager::Attach(const ProjectServices& services)
{
    m_session = services.session;
    m_world = services.world;
    m_narration = services.narration;
    // The address is kept, not a copy, so the project must outlive its use in the update.
    m_project = &services.project;
    m_textFactory = services.labels;
}

void OnionTrackingManager::InjectCore(const ServiceLender* core)
{
    const SessionServices session = core ? core->GetSessionServices() : SessionServices();
    m_session = session.client;
    m_world = session.world;
    m_narration = core ? core->GetNarrationStatus() : nullptr;
}

void OnionTrackingManager::Update(const FeatureFrame& frame) { Update(m_project, frame.geometry, m_textFactory); }

void OnionTrackingManager::Load(const ProjectIO::DBAccessor& database) { InjectDB(database); }

float GetOnionPointRadius() { return 0.003f; }

OnionPointSeries::OnionPointSeries(int frame, glm::vec3 position, glm::ivec3 color, InteractivePointPtr handle)
    : m_framePositions{{frame, position}}, m_grabHandle(handle), m_color(color), m_isGrabHandleDirty(false)
{
    if (handle)
        handle->SetRadius(0);
}

OnionTrackingManager::OnionTrackingManager() : m_objectScene(std::make_shared<ObjectScene>()) {}

void OnionTrackingManager::InjectDB(ProjectIO::DBAccessor db)
{
    // The accessor is emptied first and set last, so an exception from the load leaves it unset
    // and the map empty.
    m_db = {};
    m_series.clear();
    ReplaceSeries(OnionStorage::Load(db), 0);
    m_db = db;
}

void OnionTrackingManager::ReplaceSeries(SeriesMap series, float handleRadius)
{
    // Every series gets a new handle here, so a handle kept from before matches no series
    // afterwards.
    m_objectScene->ClearObjects("Default");
    m_series = std::move(series);
    // `GetShownPosition` needs at least one position, so a series without any must not enter the
    // map.
    std::erase_if(m_series, [](const auto& entry) { return entry.second.m_framePositions.empty(); });
    for (auto& [id, one] : m_series)
    {
        const auto handle = std::make_shared<InteractivePoint>();
        handle->SetRadius(handleRadius);
        m_objectScene->AddObject(one.m_grabHandle = handle);
    }
}

// Editing

OnionTrackingManager::SeriesMap::iterator OnionTrackingManager::FindSeries(const InteractiveObjectPtr& handle)
{
    // Handles are compared by identity, not by position. An edit with a handle that
    // `ReplaceSeries` has discarded therefore finds nothing and is dropped.
    return std::ranges::find_if(m_series, [&](const auto& entry) { return entry.second.m_grabHandle == handle; });
}

void OnionTrackingManager::Save(int id, const OnionPointSeries& series)
{
    // Only the write is skipped; the change in memory stands, and callers publish it all the same.
    if (MayStoreEdits(m_session))
        OnionStorage::Save(m_db, id, series);
}

void OnionTrackingManager::CreatePointSeries(int frame, glm::vec3 position, glm::ivec3 color)
{
    // The map is ordered, so its last key is the highest id. Gaps are not filled: 1, 2 and 5 give
    // 6. Once 5 is deleted, the next id is 3.
    const int id = m_series.empty() ? 1 : m_series.rbegin()->first + 1;
    OnionPointSeries& series = m_series[id] = {frame, position, color, std::make_shared<InteractivePoint>()};
    // The constructor stores the position but does not move the handle, so it is placed before the
    // scene receives it.
    PlaceHandle(series, position);
    m_objectScene->AddObject(series.m_grabHandle);

    Save(id, series);
    UpdateWorldState();
}

void OnionTrackingManager::DeleteSeries(InteractiveObjectPtr handle)
{
    const auto found = FindSeries(handle);
    if (found == m_series.end())
        return;

    // The stored record goes while the iterator can still give the id; the erase below invalidates
    // it.
    if (MayStoreEdits(m_session))
        OnionStorage::Delete(m_db, found->first);
    // The series gives up its reference below, but the scene or a caller may hold the handle
    // longer, so it is disabled at once.
    handle->SetEnabled(false);
    m_series.erase(found);
    UpdateWorldState();
}

void OnionTrackingManager::ChangeSeriesColor(glm::ivec3 color, InteractiveObjectPtr handle)
{
    const auto found = FindSeries(handle);
    if (found == m_series.end())
        return;

    found->second.m_color = color;
    Save(found->first, found->second);
    UpdateWorldState();
}

void OnionTrackingManager::RemovePointFromSeries(int frame, InteractiveObjectPtr handle)
{
    const auto found = FindSeries(handle);
    // A frame that merely shows an earlier point has no entry of its own. Nothing is erased then,
    // and nothing stored or published.
    if (found == m_series.end() || found->second.m_framePositions.erase(frame) == 0)
        return;
    // Tested before saving, so that an empty series is never stored. `DeleteSeries` publishes the
    // change itself.
    if (found->second.m_framePositions.empty())
        return DeleteSeries(handle);

    Save(found->first, found->second);
    UpdateWorldState();
}

void OnionTrackingManager::SetIsDragging(bool isDragging, bool firstFlag)
{
    (firstFlag ? m_isDragging.first : m_isDragging.second) = isDragging;
}

bool OnionTrackingManager::DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const
{
    return OnionStorage::ExportCSV(m_series, path, frame);
}

bool OnionTrackingManager::IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame)
{
    return OnionStorage::ImportCSV(m_db, path, frame);
}

// The session

void OnionTrackingManager::UpdateWorldState()
{
    // The hash is updated even without a session, because `FollowSession` compares snapshots with
    // it. A snapshot equal to the present series is then not taken over, which would needlessly
    // replace all handles.
    m_multiTrackingHash = sha256(ProjectIO::EncodeRecord(m_series));
    if (!m_session)
        return;

    m_session->UpdateMultiTrackingHash(m_multiTrackingHash);
    m_session->UpdateMultiTrackingSeries(m_series);
}

/// Takes over the series of a snapshot that a session or a playback has applied, once no hand drags a handle.
void OnionTrackingManager::FollowSession(int frame)
{
    // Taking over a snapshot replaces all handles, so a dragged one would lose its series. The
    // hash stays as it is meanwhile, so the difference is still seen after the drag if the world
    // is dirty then.
    if (!m_world || m_isDragging.first || m_isDragging.second)
        return;
    const StateSync::WorldState& world = *m_world;
    if (!world.m_isDirty || m_multiTrackingHash == world.Values().multiTrackingHash)
        return;

    // Remembering the received hash keeps the same snapshot from being taken over again on the
    // next frame.
    m_multiTrackingHash = world.Values().multiTrackingHash;
    // These handles get the default radius of an `InteractivePoint`, whereas loaded and newly
    // created series use 0.
    ReplaceSeries(world.m_buffer.GetSlot(StateSync::Sections::MultiTrackingSeries), InteractivePoint().GetRadius());
    // `SyncHandle` moves a handle only when it is dirty or the frame has changed, so new ones are
    // placed here.
    for (auto& [id, series] : m_series)
        PlaceHandle(series, GetShownPosition(series, frame));
}

void OnionTrackingManager::ReloadStoredSeries()
{
    try
    {
        // The accessor is passed by value, so the copy survives when `InjectDB` resets the member.
        InjectDB(m_db);
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not load the project's onion series: %s", error.what());
    }
}

// The frame

void OnionTrackingManager::Update(BaseProject* project, GeometryRenderer* renderer, LabelTextureFactory* labels)
{
    if (!project || !renderer)
        return;
    // This precedes the visibility test, so the stored series return even while points are hidden.
    if (m_sharedSeries.HasEnded(m_session, m_narration))
        ReloadStoredSeries();

    // Hiding the points disables their handles too, which is why this loop precedes the return.
    for (auto& [id, series] : m_series)
        series.m_grabHandle->SetEnabled(m_showPoints);
    if (!m_showPoints)
        return;

    const int frame = project->GetCurrentFrameId();
    FollowSession(frame);
    m_objectScene->PurgeUnreferencedObjects();

    // The third column of the inverse transform is the z axis as that transform maps it, so the
    // offset turns and scales with the inverse.
    const glm::vec3 labelOffset = k_labelHeight * glm::vec3(project->GetTransformation()->GetInverseTransform()[2]);
    const bool showNumbers = labels && ConfigManager::GetBoolVariable("showOnionSeriesNumbers");
    const bool showTrails = ConfigManager::GetBoolVariable("showOnionTrails");
    for (auto& [id, series] : m_series)
    {
        // Syncing before drawing shows a grabbed handle's new position in the same frame.
        SyncHandle(id, series, frame);
        DrawSeries(*renderer, series, frame);
        if (showNumbers)
            DrawNumber(*renderer, *labels, id, GetShownPosition(series, frame) + labelOffset);
        if (showTrails)
            DrawTrail(*renderer, series, frame);
    }
    // Set after the loop, since `SyncHandle` needs the previous frame for every series. While
    // points are hidden it keeps its value, so handles are placed again if the frame has changed
    // by the time they reappear.
    m_lastFrame = frame;
}

/// A grabbed handle leads its series; any other follows it.
void OnionTrackingManager::SyncHandle(int id, OnionPointSeries& series, int frame)
{
    // A dirty handle goes to the next point rather than the shown one: with points at 3 and 8,
    // frame 5 places it at the point of 8. Past the last point it takes that last one.
    if (series.m_isGrabHandleDirty)
    {
        const auto next = series.m_framePositions.lower_bound(frame);
        PlaceHandle(series, next == series.m_framePositions.end() ? GetShownPosition(series, frame) : next->second);
    }
    if (series.m_grabHandle->m_isGrabbed)
    {
        // Adds a point or overwrites the one at this frame, so holding the handle while frames
        // advance records a path. It is stored on each update but not published here.
        series.m_framePositions[frame] = series.m_grabHandle->GetPosition();
        Save(id, series);
    }
    // This must follow the recording: the shown position is then the one just recorded, so a held
    // handle stays put. Done earlier, a frame change would pull it back to an older point.
    if (frame != m_lastFrame)
        PlaceHandle(series, GetShownPosition(series, frame));
}

void OnionTrackingManager::DrawSeries(GeometryRenderer& renderer, const OnionPointSeries& series, int frame) const
{
    const float scale = ConfigManager::GetFloatVariable("radiusMultiplier");
    const glm::vec3 position = GetShownPosition(series, frame);

    // Up to and including the first recorded frame there is no past point and no step. Between
    // recorded frames both ends coincide: with points at 3 and 8, frame 5 uses the point of 3
    // twice.
    if (const auto previous = FindPast(series, frame); previous != series.m_framePositions.rend())
    {
        renderer.AddVertex(previous->second, scale * k_stepWidth, {series.m_color, 0});
        renderer.AddVertex(position, scale * k_stepWidth, {series.m_color, k_stepAlpha});
        renderer.CommitLines();
    }

    const float radius = scale * GetOnionPointRadius();
    if (series.m_grabHandle == m_highlightedPoint)
        renderer.AddVertex(position, radius * k_highlightScale, k_highlightColor);
    // A frame without its own point shows a borrowed one, each colour channel divided by 5, so 255
    // becomes 51.
    const bool isRecorded = series.m_framePositions.contains(frame);
    renderer.AddVertex(position, radius, {isRecorded ? series.m_color : series.m_color / k_dimming, 255});
    renderer.CommitPoints();
}

void OnionTrackingManager::DrawNumber(GeometryRenderer& renderer, LabelTextureFactory& labels, int id,
                                      const glm::vec3& position)
{
    // The lookup inserts an empty entry on first use, and the reference lets the texture be filled
    // in there. The text depends on the id alone, so an entry stays valid when its series is
    // replaced.
    std::shared_ptr<ZR::Texture>& texture = m_labelTextures[id];
    if (!texture)
        texture = labels.GetTexture(std::to_string(id), glm::ivec4(255), {0, 0, 0, 1},
                                    TextEngine::GetInstance().GetFontStyleIndex("Large"), k_labelSize, true);

    renderer.AddVertex(position, k_labelPixelSize, {0, 0, 0, 255});
    // Integer division makes the halves 25 and 17.
    renderer.SetTexture(texture, k_labelSize, k_labelSize / 2);
    renderer.CommitBillboards();
}
