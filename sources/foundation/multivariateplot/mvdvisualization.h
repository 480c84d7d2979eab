#pragma once

#include "application/sceneservices.h"
#include "foundation/multivariatedata/mvdplotrules.h"
#include "interactiveobject/interactiveobject.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ProjectIO
{
class DBAccessor;
}

namespace MVD
{
/// The plots that a project keeps. Stored as a byte in the session.
enum DataSource
{
    NoSource = 0,
    ImportedTable = 1,
    MaskStatistics = 2,
    AnnotatedMasks = 3,
    k_sourceCount
};

/// One plotted row.
struct VisualizationPoint
{
    /// Inside the unit cube for values within their column's range.
    glm::vec3 m_position{0};
    glm::ivec4 m_color{0};
    InteractivePointPtr m_object;
    std::string m_label;
    std::string m_key;
    /// False for an empty point, which marks a slot that holds none.
    bool m_isValid = false;

    bool Matches(const VisualizationPoint& other) const { return m_isValid && other.m_isValid && m_key == other.m_key; }
};

/// A table as a scatter plot in a box that hands can grab: three columns give the positions and a fourth the colour.
/// Pointing at a point shows its row, and selecting a hovered point reports it. The box's pose and the choice of
/// columns are the same for everyone in a session. Frame thread only.
class Visualization
{
public:
    using PointCallback = std::function<void(const VisualizationPoint&)>;
    /// Given the colour column's name and the points; true if it has coloured them itself.
    using ColorCallback = std::function<bool(const std::string&, std::vector<VisualizationPoint>&)>;

    Visualization(const SceneServices& scene, const SessionServices& session, const Loader& table);

    /// Takes the table and its default columns; `Rebuild` shows it.
    void SetData(const Loader& table);
    void Rebuild();
    /// Follows the session, draws, and rebuilds when rows have been added.
    void Update();

    /// The selection saved in the project, if there is one.
    void LoadAxisIndex(const ProjectIO::DBAccessor& db);
    glm::ivec4 GetAxisIndex() const { return m_axisIndex; }
    /// `column` -1 clears the axis. An axis above 3 or a column beyond the table is ignored. Does not rebuild.
    void SetAxisIndex(int column, int axis);

    bool IsEnabled() const { return m_isEnabled; }
    /// A disabled plot is neither drawn nor grabbed.
    void SetEnabled(bool enabled);

    /// Takes the points out of the object scene, and forgets the hovered and selected ones.
    void ClearSceneObjects();
    /// Also empties the table, and every table that shares its columns.
    void ClearData();

    /// Kept for the hands' menus.
    std::array<uint8_t, 2> GetMenuRefreshFlags() const { return m_menuRefreshFlags; }
    void SetMenuRefreshFlags(const std::array<uint8_t, 2>& flags) { m_menuRefreshFlags = flags; }

    void SetPointSelectedCallback(PointCallback callback) { m_onPointSelected = std::move(callback); }
    void SetPointHoveredCallback(PointCallback callback) { m_onPointHovered = std::move(callback); }
    void SetCustomizeColorsCallback(ColorCallback callback) { m_onCustomizeColors = std::move(callback); }

    std::string BuildPointLabel(const VisualizationPoint& point) const;

    const Loader& GetData() const { return m_data; }
    Loader& GetData() { return m_data; }
    const std::vector<VisualizationPoint>& GetPoints() const { return m_points; }
    const InteractiveCuboidPtr& GetBox() const { return m_box; }
    const VisualizationPoint& GetHoveredPoint(bool primary) const
    {
        return primary ? m_hoveredPoint1 : m_hoveredPoint2;
    }
    const VisualizationPoint& GetSelectedPoint() const { return m_selectedPoint; }
    bool IsUsingDefaultColors() const { return m_useDefaultColors; }

    // What the points and the box do when a hand points at them or selects them.
    void OnPointHoverEnter(const VisualizationPoint& point, bool primary);
    void OnPointHoverExit(bool primary);
    void OnPointSelect(const VisualizationPoint& point);
    void OnPointDeselect();
    void OnBoxHoverExit(bool primary);

    /// The object-scene group of every plot's points.
    static constexpr const char* k_sceneKey = "MVD";

private:
    void ApplyColumn(int axis);
    void CreatePointObjects();
    void FollowSessionPose();
    void FollowSessionAxisIndex();
    VisualizationPoint& HoveredSlot(bool primary) { return primary ? m_hoveredPoint1 : m_hoveredPoint2; }

    glm::vec3 ToWorld(const glm::vec3& plotPosition) const;
    float GetBoxScale() const;
    void DrawText(const std::string& text, const glm::vec3& plotPosition) const;
    void DrawGrid() const;
    void DrawAxes() const;
    void DrawColorLegend() const;
    void DrawPoints();
    void DrawPointLabel(const VisualizationPoint& point) const;

    Loader m_data;
    std::vector<VisualizationPoint> m_points;
    InteractiveCuboidPtr m_box;
    VisualizationPoint m_hoveredPoint1;
    VisualizationPoint m_hoveredPoint2;
    VisualizationPoint m_selectedPoint;
    VisualizationPoint m_lastSelectedPoint;
    PointCallback m_onPointSelected;
    PointCallback m_onPointHovered;
    ColorCallback m_onCustomizeColors;
    SceneServices m_scene;
    SessionServices m_session;
    bool m_isEnabled = true;
    bool m_followSessionAxisIndex = true;
    bool m_useDefaultColors = true;
    std::array<uint8_t, 2> m_menuRefreshFlags{0, 0};
    glm::ivec4 m_axisIndex{k_noColumn};
    /// The session's selection as last adopted, so that one restricted to this table is not adopted every frame.
    glm::ivec4 m_adoptedSessionAxisIndex{0};
};
} // namespace MVD
