/*
 * Draws a table as a scatter plot in a movable box and handles pointing at its points. Rebuild
 * turns the columns chosen in m_axisIndex into m_points and gives each point an object in the
 * scene. Update, meant for every frame, rebuilds if the table was modified, takes over the
 * session's pose and column choice, and then draws. The objects' handlers copy points into the
 * hovered and selected slots, which the drawing reads to enlarge, dim or hide points and to place
 * labels.
 */
#include "foundation/multivariateplot/mvdvisualization.h"

#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/dbaccessor.h"
#include "statesync/worldstate.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <cstdio>

namespace MVD
{
namespace
{
constexpr glm::ivec4 k_newPointColor(255, 30, 10, 255);
constexpr glm::ivec4 k_gridColor(35);
constexpr glm::ivec4 k_axisColor(10, 10, 10, 255);
constexpr glm::ivec4 k_dimmedColor(100);
constexpr glm::ivec4 k_white(255);
constexpr glm::ivec4 k_labelVertexColor(200, 200, 0, 255);
constexpr float k_gridWidth = 0.001f;
constexpr float k_axisWidth = 0.005f;
constexpr float k_textSize = 0.0005f;
constexpr float k_labelRisePerPixel = 0.00033333333f;
constexpr int k_gridLines = 4;
/// Below this many points, pointing at one makes the controller pulse.
constexpr size_t k_mostPulsingPoints = 29;
constexpr int k_pointPriority = 1;
constexpr glm::vec3 k_textCorner(-0.01f);

/// The legend's bar, from the top down, in the colours of the ramp.
constexpr std::pair<glm::vec3, glm::ivec4> k_legendBar[] = {
    {{1, 1, 1}, {0, 255, 0, 255}}, {{1, 1, 0.5f}, {0, 0, 255, 255}}, {{1, 1, 0}, {255, 0, 0, 255}}};

/// Rendered at 72 DPI, and the text engine's resolution put back afterwards.
std::shared_ptr<ZR::Texture> TextTexture(LabelTextureFactory& labels, const std::string& text, const char* fontStyle,
                                         const glm::vec4& background, glm::ivec2& size)
{
    TextEngine& engine = TextEngine::GetInstance();
    const glm::ivec2 dpi = engine.GetDPI();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex(fontStyle);
    size = engine.GetTextSize(text, k_white, style);
    std::shared_ptr<ZR::Texture> texture = labels.GetTexture(text, k_white, background, style, size, false);
    engine.SetDPI(dpi.x, dpi.y);
    return texture;
}
} // namespace

// The handlers of the box and of the points hold this, so the plot must stay at its address while
// they can run.
Visualization::Visualization(const SceneServices& scene, const SessionServices& session, const Loader& table)
    : m_data(table), m_box(std::make_shared<InteractiveCuboid>()), m_scene(scene), m_session(session)
{
    m_axisIndex = DefaultAxisIndex(m_data.GetColumns().size());
    m_box->SetSize(glm::vec3(1));
    m_box->SetOnHoverEnd([this](bool primary) { OnBoxHoverExit(primary); });
}

// The old points stay until the next Rebuild. A session selection that was already adopted does
// not replace these defaults, because m_adoptedSessionAxisIndex is left as it is.
void Visualization::SetData(const Loader& table)
{
    m_data = table;
    m_axisIndex = DefaultAxisIndex(m_data.GetColumns().size());
}

void Visualization::LoadAxisIndex(const ProjectIO::DBAccessor& db)
{
    const glm::ivec4 saved = db.GetIVec4(db.ScopedKey(k_axisIndexKey), glm::ivec4(0));
    if (const std::optional<glm::ivec4> axisIndex = FromSavedAxisIndex(saved, m_data.GetColumns().size()))
        m_axisIndex = *axisIndex;
}

void Visualization::SetAxisIndex(int column, int axis)
{
    if (axis < 0 || axis >= k_axisCount || column < k_noColumn || column >= int(m_data.GetColumns().size()))
        return;
    // The whole selection is sent, not just the changed axis. When it comes back through the
    // session it equals m_axisIndex, so FollowSessionAxisIndex does not rebuild and the caller has
    // to.
    m_axisIndex[axis] = column;
    if (m_followSessionAxisIndex)
        m_session.client->UpdateMVDAxisIndex(m_axisIndex);
}

void Visualization::SetEnabled(bool enabled)
{
    m_isEnabled = enabled;
    m_box->SetEnabled(enabled);
}

void Visualization::ClearSceneObjects()
{
    m_scene.objects->ClearObjects(k_sceneKey);
    for (VisualizationPoint* slot : {&m_hoveredPoint1, &m_hoveredPoint2, &m_selectedPoint, &m_lastSelectedPoint})
        *slot = {};
}

void Visualization::ClearData()
{
    ClearSceneObjects();
    m_points.clear();
    for (const std::shared_ptr<Column>& column : m_data.GetColumns())
        column->Clear();
}

std::string Visualization::BuildPointLabel(const VisualizationPoint& point) const
{
    return BuildLabel(m_data, point.m_key, m_axisIndex);
}

// Building the points

void Visualization::Rebuild()
{
    ClearSceneObjects();
    m_points.clear();
    m_useDefaultColors = true;
    for (int axis = 0; axis < k_axisCount; ++axis)
    {
        // ApplyColumn indexes the columns unchecked and relies on an entry being either -1 or a
        // column of this table.
        if (m_axisIndex[axis] != k_noColumn)
            ApplyColumn(axis);
    }
    // The callback runs after the ramp has coloured the points, so it may change only some of
    // them, and before their objects exist, so m_object is still null. Returning true also hides
    // the legend.
    if (m_axisIndex[AxisColor] != k_noColumn && m_onCustomizeColors)
        m_useDefaultColors = !m_onCustomizeColors(m_data.GetColumns()[m_axisIndex[AxisColor]]->GetName(), m_points);
    CreatePointObjects();
}

/// The k-th value of the column, in key order, goes to the k-th point.
void Visualization::ApplyColumn(int axis)
{
    const Column& column = *m_data.GetColumns()[m_axisIndex[axis]];
    const float min = column.GetMin();
    const float max = column.GetMax();
    size_t k = 0;
    column.VisitPlotValues([&](const std::string& key, float value) {
        // The first column to reach rank k creates the point and gives it its key; later columns
        // only fill in their own part. For values 10, 20 and 30 on x the points get x = 0, 0.5 and
        // 1, and an axis without a column leaves 0.
        if (k >= m_points.size())
            m_points.push_back({glm::vec3(0), k_newPointColor, nullptr, {}, key, true});
        VisualizationPoint& point = m_points[k++];
        if (axis == AxisColor)
            point.m_color = RampColor(value, min, max);
        else
            point.m_position[axis] = PlotPosition(value, min, max);
    });
}

void Visualization::CreatePointObjects()
{
    std::vector<InteractiveObjectPtr> objects;
    for (VisualizationPoint& point : m_points)
    {
        point.m_object = std::make_shared<InteractivePoint>();
        InteractivePoint& object = *point.m_object;
        const std::string key = point.m_key;
        // The handlers look the point up by key at each event instead of keeping a pointer, which
        // a rebuild of m_points would leave dangling. If the point is gone, nothing happens.
        auto find = [this, key]() -> const VisualizationPoint* {
            for (const VisualizationPoint& candidate : m_points)
            {
                if (candidate.m_key == key)
                    return &candidate;
            }
            return nullptr;
        };
        object.SetOnHoverBegin([this, find](bool primary) {
            if (const VisualizationPoint* found = find())
                OnPointHoverEnter(*found, primary);
        });
        object.SetOnHoverEnd([this](bool primary) { OnPointHoverExit(primary); });
        object.SetOnRelease([this, find] {
            if (const VisualizationPoint* found = find())
                OnPointSelect(*found);
        });
        object.SetOnDeselect([this] { OnPointDeselect(); });
        object.m_vibrateOnHover = m_points.size() <= k_mostPulsingPoints;
        object.SetPriority(k_pointPriority);
        objects.push_back(point.m_object);
    }
    m_scene.objects->AddObjects(std::move(objects), k_sceneKey);
}

// Pointing and selecting

void Visualization::OnPointHoverEnter(const VisualizationPoint& point, bool primary)
{
    // While a point is selected, hovering is ignored, so the selection's label remains the only
    // one.
    if (m_selectedPoint.m_isValid)
        return;
    VisualizationPoint& slot = HoveredSlot(primary);
    slot = point;
    slot.m_label = BuildPointLabel(point);
    if (m_onPointHovered)
        m_onPointHovered(slot);
}

void Visualization::OnPointHoverExit(bool primary)
{
    if (m_selectedPoint.m_isValid)
        return;
    // Moving off the point also ends the chance to select it again without a new hover.
    m_lastSelectedPoint = {};
    HoveredSlot(primary) = {};
    if (m_onPointHovered)
        m_onPointHovered({});
}

// A release on a hovered point selects it and empties the hovered slots. A second release matches
// none of the slots tested, so it clears the selection and remembers the point in
// m_lastSelectedPoint; a third, without leaving the point, matches that and selects it again.
// While a point is selected, a release on another one also just clears the selection.
void Visualization::OnPointSelect(const VisualizationPoint& point)
{
    if (point.Matches(m_hoveredPoint1) || point.Matches(m_hoveredPoint2) || point.Matches(m_lastSelectedPoint))
    {
        m_selectedPoint = point;
        m_selectedPoint.m_label = BuildPointLabel(point);
        m_hoveredPoint1 = m_hoveredPoint2 = m_lastSelectedPoint = {};
    }
    else if (m_selectedPoint.m_isValid)
    {
        m_lastSelectedPoint = std::exchange(m_selectedPoint, {});
    }
    if (m_onPointSelected)
        m_onPointSelected(m_selectedPoint);
}

void Visualization::OnPointDeselect()
{
    // Unlike a second release, this does not remember the point, so it must be hovered again
    // before it can be selected.
    m_selectedPoint = {};
    if (m_onPointSelected)
        m_onPointSelected(m_selectedPoint);
}

void Visualization::OnBoxHoverExit(bool primary)
{
    for (VisualizationPoint& point : m_points)
    {
        if (!point.m_object)
            continue;
        bool& hovered = primary ? point.m_object->m_isHoveredPrimary : point.m_object->m_isHoveredSecondary;
        // The flag is cleared as it is read, so an exit is reported once. The hover callback runs
        // inside this loop and must therefore not rebuild m_points.
        if (std::exchange(hovered, false))
            OnPointHoverExit(primary);
    }
    m_hoveredPoint1 = m_hoveredPoint2 = {};
}

// Each frame

void Visualization::Update()
{
    // While the plot is disabled, the modified flag stays set and the session is not followed; the
    // first Update after enabling catches up on both.
    if (!m_isEnabled)
        return;
    if (m_data.IsModified())
    {
        Rebuild();
        m_data.SetModified(false);
    }
    FollowSessionPose();
    if (m_followSessionAxisIndex)
        FollowSessionAxisIndex();

    DrawGrid();
    DrawAxes();
    DrawColorLegend();
    DrawPoints();
    // Copies, since a label's hover handler may change the slots.
    for (const VisualizationPoint& point : {m_hoveredPoint1, m_hoveredPoint2, m_selectedPoint})
        DrawPointLabel(point);
}

/// A grabbed box sends its pose every frame and once more after release; a free one follows the session's.
void Visualization::FollowSessionPose()
{
    if (m_box->m_wasGrabbed)
    {
        m_session.client->UpdateMVDTransform(m_box->GetTransform());
        if (!m_box->m_isGrabbed)
            m_box->m_wasGrabbed = false;
        return;
    }
    const glm::mat4& shared = m_session.world->Values().mvdTransformation;
    if (!m_box->m_isGrabbed && shared != glm::mat4(0) && shared != m_box->GetTransform())
        m_box->SetTransform(shared);
}

/// A peer's table may have other columns: those that this one lacks show nothing.
void Visualization::FollowSessionAxisIndex()
{
    const glm::ivec4 shared = m_session.world->Values().mvdAxisIndex;
    if (shared == glm::ivec4(0) || shared == m_adoptedSessionAxisIndex)
        return;
    // The value is remembered as received, before the restriction. With four columns, a shared 0,
    // 1, 2, 5 becomes 0, 1, 2, -1. Later frames stop at the test above, so a selection loaded here
    // since then holds until the session's value changes.
    m_adoptedSessionAxisIndex = shared;
    const glm::ivec4 axisIndex = RestrictToColumns(shared, m_data.GetColumns().size());
    if (axisIndex == m_axisIndex)
        return;
    m_axisIndex = axisIndex;
    Rebuild();
}

// Drawing

glm::vec3 Visualization::ToWorld(const glm::vec3& plotPosition) const
{
    return glm::vec3(m_box->GetTransform() * glm::vec4(plotPosition, 1));
}

float Visualization::GetBoxScale() const
{
    const glm::mat4 pose = m_box->GetTransform();
    // The mean length of the three axis vectors gives one factor even for a box stretched
    // unevenly: scales of 1, 1 and 4 give 2.
    return (glm::length(glm::vec3(pose[0])) + glm::length(glm::vec3(pose[1])) + glm::length(glm::vec3(pose[2]))) / 3;
}

void Visualization::DrawText(const std::string& text, const glm::vec3& plotPosition) const
{
    glm::ivec2 size;
    const std::shared_ptr<ZR::Texture> texture = TextTexture(*m_scene.labels, text, "Large", glm::vec4(0), size);
    GeometryRenderer& geometry = *m_scene.geometry;
    geometry.SetTexture(texture, size, size / 2);
    geometry.AddVertex(ToWorld(plotPosition), k_textSize * GetBoxScale(), k_white);
    geometry.CommitBillboards();
}

void Visualization::DrawGrid() const
{
    GeometryRenderer& geometry = *m_scene.geometry;
    auto line = [&](const glm::vec3& from, const glm::vec3& to) {
        geometry.AddVertex(ToWorld(from), k_gridWidth, k_gridColor);
        geometry.AddVertex(ToWorld(to), k_gridWidth, k_gridColor);
        geometry.CommitCylinders();
    };
    for (int i = 0; i <= k_gridLines; ++i)
        for (int j = 0; j <= k_gridLines; ++j)
        {
            // The index is made a float first, since an integer division would give only 0 and 1.
            // Five steps each way give 25 lines in each of three directions.
            const float a = float(i) / k_gridLines;
            const float b = float(j) / k_gridLines;
            line({a, b, 0}, {a, b, 1});
            line({0, a, b}, {1, a, b});
            line({b, 0, a}, {b, 1, a});
        }
}

void Visualization::DrawAxes() const
{
    GeometryRenderer& geometry = *m_scene.geometry;
    const float width = k_axisWidth * GetBoxScale();
    const glm::vec3 origin(m_box->GetTransform()[3]);
    bool hasAxis = false;
    for (int axis = AxisX; axis <= AxisZ; ++axis)
    {
        if (m_axisIndex[axis] == k_noColumn)
            continue;
        glm::vec3 end(0);
        end[axis] = 1;
        geometry.AddVertex(origin, width, k_axisColor);
        geometry.AddVertex(ToWorld(end), width, k_axisColor);
        hasAxis = true;
    }
    if (hasAxis)
        geometry.CommitCylinders();

    for (int axis = AxisX; axis <= AxisZ; ++axis)
    {
        if (m_axisIndex[axis] == k_noColumn)
            continue;
        for (const auto& [text, along] : MVD::ScaleTexts(*m_data.GetColumns()[m_axisIndex[axis]], false))
        {
            // A text halfway along x lands at 0.5, -0.01, -0.01, just outside the unit cube.
            glm::vec3 position = k_textCorner;
            position[axis] = along;
            DrawText(text, position);
        }
    }
}

void Visualization::DrawColorLegend() const
{
    if (!m_useDefaultColors || m_axisIndex[AxisColor] == k_noColumn)
        return;
    GeometryRenderer& geometry = *m_scene.geometry;
    // The bar stands on the edge x = 1, y = 1, and its colours must match RampColor: red at z = 0,
    // blue at 0.5, green at 1. ScaleTexts gives places on the same range, so they serve as z
    // below.
    for (const auto& [position, color] : k_legendBar)
        geometry.AddVertex(ToWorld(position), k_axisWidth * GetBoxScale(), color);
    geometry.CommitCylinders();
    for (const auto& [text, z] : MVD::ScaleTexts(*m_data.GetColumns()[m_axisIndex[AxisColor]], true))
        DrawText(text, {1.01f, 1.01f, z});
}

void Visualization::DrawPoints()
{
    const PointSizes sizes = GetPointSizes(m_points.size());
    const bool isAnyTracked = m_hoveredPoint1.m_isValid || m_hoveredPoint2.m_isValid || m_selectedPoint.m_isValid;
    GeometryRenderer& geometry = *m_scene.geometry;
    const glm::mat4 pose = m_box->GetTransform();
    for (VisualizationPoint& point : m_points)
    {
        if (m_selectedPoint.m_isValid && !point.Matches(m_selectedPoint))
            continue;
        const bool isTracked =
            point.Matches(m_hoveredPoint1) || point.Matches(m_hoveredPoint2) || point.Matches(m_selectedPoint);
        const bool isDimmed = isAnyTracked && !isTracked;
        const glm::vec3 position = ToWorld(point.m_position);
        // For ten points the sizes are 0.01 normally, 0.011 when tracked and 0.0025 when dimmed;
        // they do not grow with the box.
        geometry.AddVertex(position,
                           isDimmed    ? sizes.base / 4
                           : isTracked ? sizes.large
                                       : sizes.base,
                           isDimmed ? k_dimmedColor : point.m_color);
        if (point.m_object)
        {
            // The object has the large radius whatever the drawn size, so dimming does not shrink
            // the target. It takes the box's rotation and scale, with the translation replaced by
            // the point's own place.
            point.m_object->SetRadius(sizes.large);
            glm::mat4 placed = pose;
            placed[3] = glm::vec4(position, 1);
            point.m_object->SetTransform(placed);
        }
    }
    geometry.CommitSpheres();
}

void Visualization::DrawPointLabel(const VisualizationPoint& point) const
{
    if (!point.m_isValid)
        return;
    glm::ivec2 size;
    const std::shared_ptr<ZR::Texture> texture =
        TextTexture(*m_scene.labels, point.m_label, "ScaleBar", glm::vec4(0, 0, 0, 1), size);
    GeometryRenderer& geometry = *m_scene.geometry;
    geometry.SetTexture(texture, size, size / 2);
    // Added after ToWorld, the rise goes along the world's z axis however the box is turned. A
    // label 90 pixels high in a plot of ten points rises by 0.03 + 0.01 = 0.04.
    const float rise = float(size.y) * k_labelRisePerPixel + 0.1f / float(std::max<size_t>(m_points.size(), 1));
    geometry.AddVertex(ToWorld(point.m_position) + glm::vec3(0, 0, rise), k_textSize, k_labelVertexColor);
    geometry.CommitBillboards();
}
} // namespace MVD
