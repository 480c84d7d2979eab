#pragma once

#include "foundation/records/anchors.h"
#include "narration/narrationstatus.h"
#include "projectfileio/coordinateframe.h"
#include "projectfileio/dbaccessor.h"
#include "projects/features/projectfeature.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BaseProject;
class GeometryRenderer;
class InteractiveCuboidDualTransformation;
class InteractivePointDualTransformation;
class LabelTextureFactory;
class MultiplayerClient;
class ObjectScene;

namespace Measurements
{
class Transaction;
}

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Texture;
}

/// The lengths and angles measured in a project, and its scale bar.
///
/// An edit changes memory, is stored if `MayStoreEdits`, and is told to the session. Positions are in the project's
/// local coordinates. Until `Attach` it only loads, edits, imports and exports. Frame thread only.
class MeasuringToolManager : public ProjectFeature
{
public:
    using Anchor = Records::Anchor;
    using AngleAnchor = Records::AngleAnchor;

    enum SelectionKind : int32_t
    {
        None,
        LengthAnchor,
        AnglePoint
    };

    /// What a hand points at. A tool drags it by writing through the pointers, and then calls `SaveAll`. The manager
    /// empties it whenever the lists grow, shrink or are replaced.
    struct Selection
    {
        void* item = nullptr; ///< An `Anchor` or an `AngleAnchor`.
        SelectionKind kind = None;
        std::vector<Anchor>* measurement = nullptr; ///< The one that holds the `Anchor`.
        int pointNumber = 0;                        ///< Of an angle: 1 the vertex, 2 and 3 the ends of the arms.

        /// Null if nothing is selected.
        glm::vec3* GetPosition() const;
    };

    MeasuringToolManager();
    ~MeasuringToolManager();

    /// Loads the measurements. Throws if one is damaged.
    void InjectDB(ProjectIO::DBAccessor db);
    void Update(GeometryRenderer* renderer, BaseProject* project, LabelTextureFactory* labels);

    /// In degrees; 0 if an arm has no length.
    static float ComputeAngle(const glm::vec3& a, const glm::vec3& vertex, const glm::vec3& b);

    /// Each position with its distance from the one before.
    void AddLengthMeasurement(std::vector<glm::vec3> positions, std::vector<float> segmentLengths);
    /// Gives the newest length a handle by which its value can be moved. Not in a session.
    void AddLabelPosition(glm::vec3 position);
    void AddAngleMeasurement(const glm::vec3& ref1, const glm::vec3& vertex, const glm::vec3& ref2);
    void RemoveLastLengthMeasurement();
    void RemoveLastAngleMeasurement();
    void ClearLengthMeasurements();
    void ClearAngleMeasurements();
    void RemoveLabelPositions();
    std::vector<std::vector<Anchor>> GetLengthMeasurements() const { return m_lengthMeasurements; }
    std::vector<AngleAnchor> GetAngleMeasurements() const { return m_angleMeasurements; }

    /// Picks the nearest anchor or angle point within a centimetre of a point in the room.
    Selection* SelectNearest(glm::vec3 worldPoint, bool hand);
    void ClearSelection(bool hand) { m_selections[hand] = {}; }
    /// The whole measurement.
    void DeleteSelected(bool hand);
    /// Sums the segments and measures the angles again, stores everything and tells the session.
    void SaveAll();
    /// Off while a tool drags, so that the session does not replace what it holds.
    void SetApplySharedState(bool apply) { m_applySharedState = apply; }

    // Files. False, with the reason logged, if nothing was done. An import replaces the measurements.

    bool DumpCSV(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool DumpJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);
    bool IngestCSV(const boost::filesystem::path& path);
    bool IngestJSON(const boost::filesystem::path& path, const ProjectIO::CoordinateFrame& frame);

    /// Puts the scale bar at the lowest corner of the data.
    void SetupScaleBar();
    /// Snaps its length to a round one. Runs whenever it is moved.
    void UpdateScaleBarLabel();
    void DrawScaleBar(GeometryRenderer* renderer) const;
    std::shared_ptr<InteractiveCuboidDualTransformation> GetScaleBar() const { return m_scaleBar; }
    std::string GetScaleBarText() const { return m_scaleBarText; }

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    /// Whether the tool measures angles.
    bool IsAngleMode() const { return m_angleMode; }
    void SetAngleMode(bool angleMode) { m_angleMode = angleMode; }
    /// One for each hand's menu.
    std::pair<bool, bool> GetMenuRefreshFlags() const { return m_menuRefreshFlags; }
    void SetMenuRefreshFlags(std::pair<bool, bool> flags) { m_menuRefreshFlags = flags; }

private:
    void Attach(const ProjectServices& services) override;
    void Update(const FeatureFrame& frame) override;
    void Load(const ProjectIO::DBAccessor& database) override;

    using LabelPoint = std::shared_ptr<InteractivePointDualTransformation>;

    struct Caption
    {
        std::shared_ptr<ZR::Texture> texture;
        glm::ivec2 size{0};
    };

    class Painter;

    glm::vec3 GetLabelOffset() const;
    void CreateLabelPoint(int index, const glm::vec3& position);
    void RemoveLabelPoint(size_t place);

    enum class MeasurementList
    {
        Lengths,
        Angles
    };
    using EndEdit = std::function<void(Measurements::Transaction&)>;
    /// Stores an edit at the end of a list: as the one record that `edit` writes if the database holds the
    /// `storedBefore` measurements that the list had before it, and otherwise as the whole list, renumbered, since a
    /// list's places are its stored numbers only if loading left no gaps.
    void StoreEndEdit(MeasurementList list, int storedBefore, const EndEdit& edit);
    void StoreAllLengths();
    void PublishLengths();
    void PublishAngles();
    void FollowSession();
    void FollowProject();

    // All null without a session to share in and a scene to show in.
    MultiplayerClient* m_session = nullptr;
    const StateSync::WorldState* m_world = nullptr;
    const NarrationStatus* m_narration = nullptr;
    ObjectScene* m_scene = nullptr;
    LabelTextureFactory* m_textFactory = nullptr;
    BaseProject* m_project = nullptr;
    ProjectIO::DBAccessor m_db;

    std::vector<std::vector<Anchor>> m_lengthMeasurements;
    std::vector<AngleAnchor> m_angleMeasurements;
    std::vector<LabelPoint> m_labelPoints; ///< Of the first so many lengths.
    std::array<Selection, 2> m_selections;
    std::map<std::string, Caption> m_captions; ///< Those of the last frame, which may be more than the factory keeps.

    std::shared_ptr<InteractiveCuboidDualTransformation> m_scaleBar;
    std::string m_scaleBarText;
    Caption m_scaleBarLabel;
    glm::mat4 m_lastTransform{1};

    bool m_visible = true;
    bool m_angleMode = false;
    bool m_applySharedState = true;
    SharedAnnotationsWatch m_sharedMeasurements;
    std::pair<bool, bool> m_menuRefreshFlags{false, false};
};
