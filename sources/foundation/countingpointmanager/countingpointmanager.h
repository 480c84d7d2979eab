#pragma once

#include "application/sceneservices.h"
#include "foundation/records/colorpoint.h"
#include "narration/narrationstatus.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "zrframework/zrevents/eventmanager.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BaseProject;
class CountProofreader;
class GeometryRenderer;
class RoomManager;
class ScreenText;
class VoxelProject;

/// The points with which a user counts the objects of a project, in seven coloured series.
///
/// An edit changes memory, is stored if `MayStoreEdits`, and is told to the session. Positions are in the project's
/// local coordinates. Frame thread only, except that one worker may call `InsertTempPoints`, `SetDrawTempPoints` and
/// `SetDrawLastTempPoints`, in that order, while no temporary points are drawn.
class CountingPointManager : public ZR::EventReceiver<VoiceCmd::VoiceCommandEvent>, public ProjectFeature
{
public:
    using ColorPoint = Records::ColorPoint;

    enum State : int32_t
    {
        Counting,
        Proofreading
    };

    CountingPointManager();
    ~CountingPointManager() override;

    /// Shares the points in the session that `core` lends, and serves its current project until `SetProject`.
    void InjectCore(const ServiceLender* core);
    /// Loads the points. Throws if one is damaged.
    void InjectDB(ProjectIO::DBAccessor db);
#ifndef SWIG
    /// Shows the last proofreading's results on the screens for a while, and draws the points.
    void Update(float seconds, GeometryRenderer* renderer, ScreenText* screens, BaseProject* project);
#else
    void Update(float seconds, GeometryRenderer* renderer, RoomManager* room, BaseProject* project);
#endif

    // Series

    static const std::string& GetColorNameByID(int id);
    glm::ivec3 GetColorByID(int id) const;
    static bool ColorPointCompare(ColorPoint a, ColorPoint b) { return a.color < b.color; }

    // Points. Each edit discards the results of the last proofreading.

    void InsertPoint(glm::vec3 position, int color);
    /// By its `uniqueID`.
    void ErasePoint(ColorPoint point);
    void EraseAllPoints();
    /// With no points, one that `ErasePoint` ignores.
    ColorPoint GetNearestPoint(glm::vec3 position) const;
    std::vector<ColorPoint> GetCountPointList() const { return m_points; }
    std::map<int, int> GetCountMap() const { return m_countmap; }
    int GetTotalCount() const { return m_count; }
    void ResetCountMap();
    /// Tells the session all points.
    void SyncCountingPoints();

    // Temporary points: the results of automatic counting, and the additions of a proofreading session.

    /// Clamps them into the box.
    void InsertTempPoints(const std::vector<glm::vec3>& points, const std::pair<glm::vec3, glm::vec3>& bounds);
    void AddTempPoint(glm::vec3& position);
    /// Makes them counting points, or else puts them aside for comparison with the next result.
    void ClearTempPoints(bool accept);
    /// Drops those put aside, or else brings them back.
    void ChooseTempPointsList(bool keepCurrent);
    int GetTempPointCount() const { return int(m_tempPoints.size()); }
    void SetDrawTempPoints(bool draw) { m_drawTempPoints = draw; }
    bool GetDrawTempPoints() const { return m_drawTempPoints; }
    /// Stays off if none are put aside, or "showLastCountResult" is off.
    void SetDrawLastTempPoints(bool draw);
    bool GetDrawLastTempPoints() const { return m_drawLastTempPoints; }
    /// The series that accepted points join.
    void SetAutoCountColor(int id) { m_autoCountColor = id; }

    // Proofreading, with the project's `CountProofreader`

    /// Divides the region of interest, or else the volume, by the points that are shown in it.
    void SetupProofreading();
    void StartProofreading();
    void ResumeProofreading();
    /// Accepts the additions, stores the results and shows them for a while.
    void StopProofreading();
    /// The id and position of a point; the id is -2 for a temporary one and for none.
    std::pair<int, glm::vec3> GetNearestProofPoint(glm::vec3& position) const;
    /// Takes what `GetNearestProofPoint` gave. False if there is no such point.
    bool EraseProofPoint(glm::vec3& position, int id);
    void MoveProofPoint(glm::vec3& from, glm::vec3& to);
    bool GetShowLastProofOutput() const { return m_showLastProofOutput; }
    void SetShowLastProofOutput(bool show) { m_showLastProofOutput = show; }
    /// A `State`.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }

    // Files. False, with the reason logged, if nothing was done. An import replaces the stored points, which the next
    // `InjectDB` shows.

    bool DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool IngestCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    /// `size` is the volume's, in voxels.
    bool IngestCSVFromVaa3D(const boost::filesystem::path& path, const glm::vec3 size);

    /// Replaces the mask of the region of interest with one in which the voxel under each point is 1.
#ifndef SWIG
    void CreateMaskRasterWithPoints(BaseProject* project);
#else
    void CreateMaskRasterWithPoints(VoxelProject* project);
#endif

    // Display. A pair of dirty flags has one for each hand's menu, which clears it when it has caught up.

    void SetShowCount(bool show, std::pair<bool, bool> menusDirty = std::pair<bool, bool>(true, true));
    bool GetShowCount() const { return m_showCount; }
    void SetShowOutsideROI(bool show, std::pair<bool, bool> menusDirty = std::pair<bool, bool>(true, true));
    bool GetShowOutsideROI() const { return m_showOutsideROI; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_areMenusDirty = dirty; }
    float GetDefaultPointRadius() const { return 0.005f; }

#ifndef SWIG
    /// The project that these points belong to. Without one it is whichever is current.
    void SetProject(BaseProject* project) { m_project = project; }

    /// Shows or hides the series that is named.
    void EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event) override;
#endif

private:
    /// Whether an edit goes to the database too; see `MayStoreEdits`.
    bool MayStore() const;
    void Share(const SessionServices& session, ZR::EventManager* events);
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    static constexpr float k_proofOutputSeconds = 30;

    /// The corners of the region of interest, if one is drawn.
    static std::pair<glm::vec3, glm::vec3> GetRegionOrVolume(const BaseProject& project);

    BaseProject* GetProject() const;
    CountProofreader* GetProofreader() const;
    void AppendPoints(const std::vector<glm::vec3>& positions, int color);
    bool RemovePoint(int id);
    void FinishEdit();
    bool Import(const std::optional<std::vector<ColorPoint>>& points);
    void ShowProofResults(float seconds, ScreenText* screens);
    void TakeSharedPoints();
    void ReloadStoredPoints();
    void Draw(GeometryRenderer& renderer, const BaseProject& project) const;

    ScreenText* m_screens = nullptr;
    /// Whose current project is served while no project is set.
    const ServiceLender* m_lender = nullptr;
    SessionServices m_session;
    const NarrationStatus* m_narration = nullptr;
    SharedAnnotationsWatch m_sharedPoints;
    BaseProject* m_project = nullptr;
    ProjectIO::DBAccessor m_db;

    std::vector<ColorPoint> m_points;
    std::map<int, int> m_countmap;
    int m_count = 0;
    int m_uniqueID = 0; ///< The next one.

    std::vector<glm::vec3> m_tempPoints;
    std::vector<glm::vec3> m_lastTempPoints;
    std::atomic<bool> m_drawTempPoints = false; ///< Setting it hands `m_tempPoints` to the frame thread.
    std::atomic<bool> m_drawLastTempPoints = false;
    int m_autoCountColor = 0;

    int m_state = Counting;
    float m_proofOutputTimer = k_proofOutputSeconds + 1; ///< Since the last session ended.
    bool m_showLastProofOutput = false;

    std::set<int> m_visibleSeries;
    bool m_showCount = true;
    bool m_showOutsideROI = false;
    std::pair<bool, bool> m_areMenusDirty{false, false};
};
