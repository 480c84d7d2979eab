#pragma once

#include "foundation/pointtracemanager/storage/onioncolors.h"
#include "foundation/records/onionpointseries.h"
#include "narration/narrationstatus.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>

class BaseProject;
class ServiceLender;
class GeometryRenderer;
class LabelTextureFactory;
class MultiplayerClient;
class ObjectScene;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Texture;
}

float GetOnionPointRadius();

/// Any number of objects followed through a project's time frames, each with a handle to drag and a fading trail.
///
/// Positions are in the project's local coordinates. A series is known by its grab handle; one that belongs to no
/// series is ignored. Edits are published at once, and stored unless a session runs or the setting "demoMode" is on.
/// Frame thread only.
class OnionTrackingManager : public ProjectFeature
{
public:
    using OnionPointSeries = Records::OnionPointSeries;

    OnionTrackingManager();

    /// Shares the series in the session that `core` lends; without one they stay local.
    void InjectCore(const ServiceLender* core);
    /// Loads the stored series in place of the present ones. Throws if one is damaged; edits are then not stored, lest
    /// they overwrite what could not be loaded.
    void InjectDB(ProjectIO::DBAccessor db);
    /// Follows the series of a session or a playback, records where grabbed handles are, and draws.
    void Update(BaseProject* project, GeometryRenderer* renderer, LabelTextureFactory* labels);

    void CreatePointSeries(int frame, glm::vec3 position, glm::ivec3 color);
    void DeleteSeries(InteractiveObjectPtr handle);
    void ChangeSeriesColor(glm::ivec3 color, InteractiveObjectPtr handle);
    /// The series goes with its last point.
    void RemovePointFromSeries(int frame, InteractiveObjectPtr handle);
    /// Publishes all series. Whoever drags a handle calls it on letting go.
    void UpdateWorldState();

    /// Holds the grab handles.
    std::shared_ptr<ObjectScene> GetObjectScene() const { return m_objectScene; }
    void SetHighlightedPoint(InteractiveObjectPtr handle) { m_highlightedPoint = std::move(handle); }
    /// Each hand has a flag. While either is set, the session's series wait.
    void SetIsDragging(bool isDragging, bool firstFlag);
    bool GetShowPoints() const { return m_showPoints; }
    void SetShowPoints(bool show) { m_showPoints = show; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }

    /// False, with the reason logged, if the file was not written.
    bool DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame) const;
    /// Replaces the stored series, which the next `InjectDB` loads. A bad file is logged and changes nothing.
    bool IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    using SeriesMap = std::map<int, OnionPointSeries>;

    SeriesMap::iterator FindSeries(const InteractiveObjectPtr& handle);
    void ReplaceSeries(SeriesMap series, float handleRadius);
    void Save(int id, const OnionPointSeries& series);

    void FollowSession(int frame);
    void ReloadStoredSeries();
    void SyncHandle(int id, OnionPointSeries& series, int frame);
    void DrawSeries(GeometryRenderer& renderer, const OnionPointSeries& series, int frame) const;
    void DrawNumber(GeometryRenderer& renderer, LabelTextureFactory& labels, int id, const glm::vec3& position);

    BaseProject* m_project = nullptr;
    LabelTextureFactory* m_textFactory = nullptr;
    ProjectIO::DBAccessor m_db;
    std::shared_ptr<ObjectScene> m_objectScene;
    SeriesMap m_series; ///< None is without positions.
    std::map<int, std::shared_ptr<ZR::Texture>> m_labelTextures;
    InteractiveObjectPtr m_highlightedPoint;
    bool m_showPoints = true;
    int m_lastFrame = -1;
    std::pair<bool, bool> m_areMenusDirty{false, false};
    std::pair<bool, bool> m_isDragging{false, false};
    std::string m_multiTrackingHash; ///< Of the series last published or received.
    MultiplayerClient* m_session = nullptr;
    const StateSync::WorldState* m_world = nullptr;
    const NarrationStatus* m_narration = nullptr;
    SharedAnnotationsWatch m_sharedSeries;
};
