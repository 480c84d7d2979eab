/*
 * Turns trigger and grip input into length and angle measurements. A press either grabs the anchor
 * under the tip or leaves the release to place a point; completed measurements are handed to the
 * project's manager, while the one in progress stays in `m_line` or in the angle points. `Update`
 * picks the hovered anchor, moves it during a drag and draws the preview, and the button handlers
 * act on the hover it left behind. `m_ignoreRelease` links the two halves of a click: a press
 * clears it, and whatever uses up the click sets it so that no point is placed.
 */
#include "toolchain/tools/measuring/measuringtoollogic.h"

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/keyframemanager.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/measuring/measuringtoolmenuhandler.h"
#include "toolchain/tools/measuring/measuringtoolscene.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <glm/geometric.hpp>

namespace
{
using Radial = RadialMenuComponent;
using Selection = MeasuringToolManager::Selection;

// Indexed by the `Icon` enum, so the order must stay Show, Hide, Ruler, Angle, Check.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr", "Measure_Ruler.pvr", "Measure_Angle.pvr",
                                       "checkMark.pvr"};
constexpr float k_pulse = 2.0f;
constexpr glm::ivec4 k_green(0, 240, 15, 255), k_red(255, 0, 0, 255), k_black(0, 0, 0, 255), k_white(255);
constexpr float k_glowPoint = 0.003f, k_dash = 0.02f, k_lineWidth = 0.001f;
constexpr float k_labelDrop = 0.01f, k_labelVertexSize = 0.0012f;
constexpr const char* k_angleFormat = "%.2f\xC2\xB0";

const bool k_registered = ToolchainRegistry::Register<MeasuringToolLogic>("MeasuringToolLogic");

MeasuringToolManager* GetMeasurements(const BaseProject* project)
{
    return project ? project->GetMeasuringToolManager() : nullptr;
}

// Points are kept and measured in project coordinates and converted only for drawing and for the
// nearest-anchor search. Mixing the two spaces would make lengths depend on how the project is
// placed in the world.
glm::vec3 ToWorld(const BaseProject& project, const glm::vec3& point)
{
    return project.GetTransformation()->LocalToWorld(point);
}

void Pulse(const ControllerPtr& controller)
{
    if (controller)
        controller->SetHapticPulse(k_pulse);
}
} // namespace

MeasuringToolLogic::~MeasuringToolLogic() = default;

void MeasuringToolLogic::Init(const pugi::xml_node&)
{
    m_anglePointCount = 0;
    ResetDistance();
    LoadIcons(m_icons, k_iconFiles);
    // Shared by the radial menu's finish item and by `PlaceDistancePoint`, which calls it to close
    // a single segment.
    m_finish = [this] { FinishMeasurement(); };
    SetRadialItems();
}

void MeasuringToolLogic::SetRadialItems()
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    // The icons and labels name what the next choice will do, not the present state. These
    // starting ones fit visible measurements in distance mode; the two toggle methods swap them.
    radial->SetItem(Radial::Up, m_icons[Hide], "Hide Measurements", [this] { ToggleShowMeasurements(); });
    radial->SetItem(Radial::Right, m_icons[Check], "Finish Measurement", m_finish);
    radial->SetItem(Radial::Left, m_icons[Angle], "Angle Mode", [this] { ToggleAngleMode(); });
}

glm::vec3 MeasuringToolLogic::GetTipProjectPosition() const
{
    return GetControllerTipProjectPosition(m_tool->GetController());
}

bool MeasuringToolLogic::IsGripPressed() const
{
    // A missing controller counts as grip not pressed.
    const ControllerPtr& controller = m_tool->GetController();
    return controller && Hands::IsPressed(*controller, Controller::Grip);
}

MeasuringToolScene* MeasuringToolLogic::GetScene() const { return m_tool->GetComponent<MeasuringToolScene>(); }

/// A single point has no length and is dropped.
void MeasuringToolLogic::CommitDistance(MeasuringToolManager& measurements)
{
    if (m_line.GetPointCount() > 1)
    {
        // The label goes to the middle of the last segment, not of the whole line: points (0,0,0),
        // (2,0,0) and (2,4,0) put it at (2,2,0). Reading the last two points is valid only because
        // of the count check above.
        const glm::vec3 midpoint = (m_line.points.end()[-1] + m_line.points.end()[-2]) * 0.5f;
        measurements.AddLengthMeasurement(m_line.points, m_line.segmentLengths);
        measurements.AddLabelPosition(midpoint);
    }
    ResetDistance();
}

void MeasuringToolLogic::FinishMeasurement()
{
    MeasuringToolManager* measurements = GetMeasurements(GetCore().GetCurrentProject());
    if (!measurements)
        return;
    CommitDistance(*measurements);
    Pulse(m_tool->GetController());
    // A trigger still held when this was chosen places no point on its release.
    m_ignoreRelease = true;
}

void MeasuringToolLogic::ToggleShowMeasurements()
{
    MeasuringToolManager* measurements = GetMeasurements(GetCore().GetProject());
    if (!measurements)
        return;
    const bool shown = !measurements->IsVisible();
    measurements->SetVisible(shown);
    // Toggling visibility also ends the measurement in progress: angle points already placed are
    // discarded, while a distance line is committed if it has a segment.
    if (measurements->IsAngleMode())
        m_anglePointCount = 0;
    else
        CommitDistance(*measurements);
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetIcon(Radial::Up, m_icons[shown ? Hide : Show]);
        radial->SetLabel(Radial::Up, shown ? "Hide Measurements" : "Show Measurements");
    }
}

void MeasuringToolLogic::ToggleAngleMode()
{
    MeasuringToolManager* measurements = GetMeasurements(GetCore().GetCurrentProject());
    if (!measurements)
        return;
    const bool angleMode = !measurements->IsAngleMode();
    measurements->SetAngleMode(angleMode);
    // Called after the manager has the new mode, because the menu reads the mode back from it. The
    // call also makes the measurements visible and zeroes the values on the screen.
    if (auto* menu = m_tool->GetComponent<MeasuringToolMenuHandler>())
        menu->RefreshAngleCheckbox();
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetIcon(Radial::Left, m_icons[angleMode ? Ruler : Angle]);
        radial->SetLabel(Radial::Left, angleMode ? "Distance Mode" : "Angle Mode");
    }
}

bool MeasuringToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    MeasuringToolManager* measurements = GetMeasurements(GetCore().GetCurrentProject());
    if (button != Controller::Trigger || !measurements)
        return false;
    // A new press makes its own release count again, whatever the previous click was used for.
    m_ignoreRelease = false;
    m_triggerHeld = true;
    measurements->SetVisible(true);
    // With the grip held no drag starts, since the release will then delete instead. The hover is
    // the one found by the last `Update`.
    if (m_hover && m_hover->kind != MeasuringToolManager::None && !IsGripPressed())
        StartDrag(*measurements, controller);
    return true;
}

/// The measurement in progress is dropped, and the screen shows the grabbed anchor's values.
void MeasuringToolLogic::StartDrag(MeasuringToolManager& measurements, const ControllerPtr& controller)
{
    m_anglePointCount = 0;
    ResetDistance();
    m_dragging = true;
    // Stays off for the length of the drag; `EndDrag` turns it on again, so the two calls must
    // remain paired.
    measurements.SetApplySharedState(false);
    Pulse(controller);
    MeasuringToolScene* scene = GetScene();
    if (!scene)
        return;
    // The kind decides what `item` points to: an `Anchor` for a length anchor, an `AngleAnchor`
    // otherwise. A new selection kind would need its own branch here, or the cast below would read
    // the wrong type.
    if (m_hover->kind == MeasuringToolManager::LengthAnchor)
    {
        const auto& anchor = *static_cast<const MeasuringToolManager::Anchor*>(m_hover->item);
        scene->SetAngleMode(0);
        scene->SetLocalDistance(anchor.segmentLength);
        scene->SetTotalDistance(anchor.cumulativeLength);
    }
    else
    {
        scene->SetAngleMode(1);
        scene->SetAngle(static_cast<const MeasuringToolManager::AngleAnchor*>(m_hover->item)->angle);
    }
}

void MeasuringToolLogic::EndDrag(MeasuringToolManager& measurements)
{
    // Saved once when the drag ends, not at each update that moves the anchor.
    measurements.SaveAll();
    m_anglePointCount = 0;
    ResetDistance();
    m_dragging = false;
    measurements.SetApplySharedState(true);
    // The release that ends a drag must not also place a point. `OnButtonUnpress` tests this flag
    // right after calling here.
    m_ignoreRelease = true;
    MeasuringToolScene* scene = GetScene();
    if (!scene)
        return;
    // Dragging switches the screen to the grabbed anchor's kind, which can differ from the current
    // mode, so the mode is restored from the manager and the old values are zeroed.
    const bool angleMode = measurements.IsAngleMode();
    scene->SetAngleMode(angleMode);
    scene->SetAngle(0);
    scene->SetLocalDistance(0);
    scene->SetTotalDistance(0);
}

/// Also drops the distance measurement in progress; the angle points placed stay.
void MeasuringToolLogic::DeleteHovered(MeasuringToolManager& measurements)
{
    const bool hand = m_tool->IsRightHand();
    measurements.DeleteSelected(hand);
    measurements.ClearSelection(hand);
    ResetDistance();
    m_dragging = false;
    m_ignoreRelease = true;
}

bool MeasuringToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    MeasuringToolManager* measurements = GetMeasurements(project);
    // Letting go of the grip drops this hand's selection, but the event is still reported as not
    // handled because only the trigger passes the next check.
    if (button == Controller::Grip && measurements)
        measurements->ClearSelection(m_tool->IsRightHand());
    if (button != Controller::Trigger || !measurements)
        return false;

    m_triggerHeld = false;
    // Tested before the drag and the placing of points, so a trigger release with the grip held
    // only ever deletes.
    if (IsGripPressed())
    {
        DeleteHovered(*measurements);
        return true;
    }
    if (m_dragging)
        EndDrag(*measurements);
    if (m_ignoreRelease)
        return true;

    // Reached only by a plain click: one that neither deleted, ended a drag nor followed a finish
    // chosen while the trigger was held.
    const glm::vec3 tip = GetTipProjectPosition();
    if (measurements->IsAngleMode())
        PlaceAnglePoint(*measurements, tip);
    else
        PlaceDistancePoint(tip);
    // Also for a point refused by a cut plane.
    Pulse(controller);
    return true;
}

void MeasuringToolLogic::PlaceAnglePoint(MeasuringToolManager& measurements, const glm::vec3& tip)
{
    // The count is raised before the choice: the first release gives 1 and stores an end point,
    // the second gives 2 and stores the vertex, the third gives 3, adds the measurement and
    // returns the count to 0 for the next angle.
    switch (++m_anglePointCount)
    {
    case 1:
        m_firstAnglePoint = tip;
        break;
    case 2:
        m_angleVertex = tip;
        break;
    default:
        measurements.AddAngleMeasurement(m_firstAnglePoint, m_angleVertex, tip);
        m_anglePointCount = 0;
        break;
    }
}

/// Places nothing where a cut plane has cut the data away while measuring is limited to what they keep.
void MeasuringToolLogic::PlaceDistancePoint(const glm::vec3& tip)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    // The point is accepted without a check when the option is off or the project has no octree,
    // as there are no planes to ask for.
    if (ConfigManager::GetBoolVariable("measureWithinCutplanes") && project->GetOctree())
    {
        const std::vector<glm::vec4> planes = project->GetOctree()->GetCutPlaneList();
        if (!MeasuringRules::IsInsideCutPlanes(tip, planes))
            return;
    }
    // Appended before the count is tested below. With single segments on, the second point makes
    // the count 2, so the line is committed and emptied, and the next click starts a new one.
    m_line.Append(tip);
    if (MeasuringToolScene* scene = GetScene())
        scene->SetTotalDistance(m_line.totalLength);
    // Measuring single segments: each is committed at its second point.
    if (ConfigManager::GetBoolVariable("measureLineSegments") && m_line.GetPointCount() == 2)
        m_finish();
}

void MeasuringToolLogic::OnPutAway()
{
    // Putting the tool away during a drag saves the anchor where it was last moved. The flags are
    // cleared below even without a manager, so the tool does not come back still dragging.
    if (MeasuringToolManager* measurements = GetMeasurements(GetCore().GetCurrentProject()); measurements && m_dragging)
        EndDrag(*measurements);
    m_dragging = false;
    m_triggerHeld = false;
}

void MeasuringToolLogic::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    MeasuringToolManager* measurements = GetMeasurements(project);
    // Everything in progress is dropped, because its points belong to a project that may be gone
    // and the code below dereferences the controller. A manager implies a project, so `project`
    // needs no check of its own afterwards.
    if (!measurements || !m_tool->GetController())
    {
        m_anglePointCount = 0;
        ResetDistance();
        m_hover = nullptr;
        m_dragging = false;
        return;
    }
    // A release taken by another component still ends the drag.
    if (m_dragging && !Hands::IsPressed(*m_tool->GetController(), Controller::Trigger))
        EndDrag(*measurements);

    const glm::vec3 tip = GetTipProjectPosition();
    const glm::vec3 tipWorld = ToWorld(*project, tip);
    const KeyFrameManager* keyFrames = GetCore().GetKeyFrameManager();
    const bool capturing = keyFrames && keyFrames->GetIsCapturing();
    const bool grip = IsGripPressed();
    if (grip)
        DrawDeleteCursor(tipWorld);
    else if (!m_dragging && !capturing)
        DrawTipPoint(tipWorld);

    // The hover points into the manager that returned it. When the current project has another
    // manager, the pointer is dropped before anything can use it.
    if (m_hoverOwner != measurements)
        m_hover = nullptr;
    // The selection is frozen during a drag, so the grabbed anchor stays the same one even if the
    // tip passes nearer to another. It is also left alone while key frames are captured.
    if (!capturing && !m_dragging)
    {
        m_hover = measurements->SelectNearest(tipWorld, m_tool->IsRightHand());
        m_hoverOwner = measurements;
    }
    // Holding the grip during a drag stops the anchor from following the tip.
    if (m_dragging && m_hover && !grip)
        Drag(tip);
    if (m_dragging)
        return;
    if (measurements->IsAngleMode())
        DrawAngleInProgress(*project, tip);
    else
        DrawDistanceInProgress(*project, tip);
}

/// Moves the grabbed anchor to the tip and measures its measurement again.
void MeasuringToolLogic::Drag(const glm::vec3& tip)
{
    MeasuringToolScene* scene = GetScene();
    if (m_hover->kind == MeasuringToolManager::LengthAnchor && m_hover->measurement && !m_hover->measurement->empty())
    {
        auto& grabbed = *static_cast<MeasuringToolManager::Anchor*>(m_hover->item);
        // Written before the walk below, which has to see the new position, also when the first
        // anchor is the one grabbed.
        grabbed.position = tip;
        // Starting from the first anchor's own position gives it a segment length of 0. The whole
        // line is walked because one move changes the segments on both sides and the later sums:
        // with anchors at x = 0, 3 and 7, dragging the middle one to 5 gives segments 0, 5, 2 and
        // sums 0, 5, 7.
        glm::vec3 previous = m_hover->measurement->front().position;
        float sum = 0;
        for (MeasuringToolManager::Anchor& anchor : *m_hover->measurement)
        {
            anchor.segmentLength = glm::distance(anchor.position, previous);
            sum += anchor.segmentLength;
            anchor.cumulativeLength = sum;
            previous = anchor.position;
        }
        if (scene)
        {
            scene->SetTotalDistance(grabbed.cumulativeLength);
            scene->SetLocalDistance(grabbed.segmentLength);
        }
    }
    else if (m_hover->kind == MeasuringToolManager::AnglePoint)
    {
        auto& angle = *static_cast<MeasuringToolManager::AngleAnchor*>(m_hover->item);
        // `pointNumber` counts from 1: 1 is the vertex, 2 and 3 are the end points. A number
        // outside that range moves nothing.
        glm::vec3* const points[] = {&angle.position, &angle.ref1, &angle.ref2};
        if (m_hover->pointNumber >= 1 && m_hover->pointNumber <= 3)
            *points[m_hover->pointNumber - 1] = tip;
        angle.angle = MeasuringToolManager::ComputeAngle(angle.ref1, angle.position, angle.ref2);
        if (scene)
            scene->SetAngle(angle.angle);
    }
}

void MeasuringToolLogic::DrawDeleteCursor(const glm::vec3& tipWorld) const
{
    GetCore().GetGeometryRenderer()->DrawCross(GetCore().GetUserGeometrySync(), tipWorld, TipCross::k_halfLength,
                                               TipCross::k_width, k_red);
}

void MeasuringToolLogic::DrawTipPoint(const glm::vec3& tipWorld) const { DrawGlowPoint(tipWorld); }

void MeasuringToolLogic::DrawGlowPoint(const glm::vec3& world) const
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // The sync may be absent; when present it is told of the point after the vertex is added and
    // before the batch is committed.
    renderer.AddVertex(world, k_glowPoint, k_green);
    if (UserGeometrySync* sync = GetCore().GetUserGeometrySync())
        sync->RecordPoints();
    renderer.CommitPoints();
}

void MeasuringToolLogic::DrawDashedLine(const glm::vec3& fromWorld, const glm::vec3& toWorld) const
{
    GetCore().GetGeometryRenderer()->DrawLine(GetCore().GetUserGeometrySync(), fromWorld, toWorld, k_dash, k_lineWidth,
                                              k_green);
}

void MeasuringToolLogic::DrawAngleInProgress(const BaseProject& project, const glm::vec3& tip)
{
    if (m_anglePointCount == 0)
        return;
    const glm::vec3 tipWorld = ToWorld(project, tip);
    // The live line starts at the point placed last: the first end point after one release, the
    // vertex after two. Only with two points is there an angle to show, with the tip standing in
    // for the third.
    const glm::vec3 last = m_anglePointCount == 1 ? m_firstAnglePoint : m_angleVertex;
    DrawDashedLine(ToWorld(project, last), tipWorld);
    if (m_anglePointCount != 2)
        return;
    const glm::vec3 vertexWorld = ToWorld(project, m_angleVertex);
    DrawDashedLine(ToWorld(project, m_firstAnglePoint), vertexWorld);
    const float angle = MeasuringToolManager::ComputeAngle(m_firstAnglePoint, m_angleVertex, tip);
    if (MeasuringToolScene* scene = GetScene())
        scene->SetAngle(angle);
    DrawAngleLabel(vertexWorld, angle);
}

void MeasuringToolLogic::DrawAngleLabel(const glm::vec3& vertexWorld, float angle)
{
    LabelTextureFactory* labels = GetCore().GetLabelTextureFactory();
    if (!labels)
        return;
    const int style = TextEngine::GetInstance().GetFontStyleIndex("ScaleBar");
    // The background is scaled from 0..255 to 0..1, so opaque black becomes (0, 0, 0, 1), while
    // the text colour is passed as integers.
    const std::shared_ptr<ZR::Texture> texture = labels->GetTexture(
        ZR::Format(k_angleFormat, angle), k_white, glm::vec4(k_black) / 255.0f, style, m_angleLabelSize, false);
    if (!texture)
        return;
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // The halves are integer divisions: a size of 49 by 15 gives 24 by 7.
    renderer.SetTexture(texture, m_angleLabelSize, m_angleLabelSize / 2);
    renderer.AddVertex(vertexWorld - glm::vec3(0, 0, k_labelDrop), k_labelVertexSize, k_black);
    renderer.CommitBillboards();
}

/// The segments placed, and the one that would end at the tip.
void MeasuringToolLogic::DrawDistanceInProgress(const BaseProject& project, const glm::vec3& tip)
{
    const std::vector<glm::vec3>& points = m_line.points;
    if (points.empty())
        return;
    DrawDashedLine(ToWorld(project, points.back()), ToWorld(project, tip));
    DrawGlowPoint(ToWorld(project, points.back()));
    // The early return for an empty line matters here, since `size() - 1` would wrap around. Three
    // points visit i = 1 and then 0; a single point skips the loop, its marker having been drawn
    // above.
    for (size_t i = points.size() - 1; i-- > 0;)
    {
        DrawDashedLine(ToWorld(project, points[i]), ToWorld(project, points[i + 1]));
        DrawGlowPoint(ToWorld(project, points[i]));
    }
    // For display only, `m_line` is not changed. With 3 already placed and the tip 2 from the last
    // point, the screen shows 2 as local and 5 as total.
    const float local = m_line.GetDistanceFromLast(tip);
    if (MeasuringToolScene* scene = GetScene())
    {
        scene->SetLocalDistance(local);
        scene->SetTotalDistance(local + m_line.totalLength);
    }
}
