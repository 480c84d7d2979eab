/*
 * Places or erases trace points when the trigger is released and, on every frame, previews the
 * result at the controller's tip. Erasing and its preview share one search, FindErasable, so the
 * cross appears on the point that a release would take. The mode is not stored here: it is the
 * scene's colour index, whose eraser value sends both the release and the preview down the erasing
 * path. The radial menu switches that index and steps through frames. The button and frame
 * handlers check that the project has a trace manager before they call the helpers, which use it
 * untested.
 */
#include "toolchain/tools/pointtracer/pointtracerlogic.h"

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/framestepping.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/pointtracer/pointtracertoolscene.h"

#include <glm/geometric.hpp>

namespace
{
using Radial = RadialMenuComponent;

// Listed in the order of the `Icon` enumerators, which index `m_icons`. Moving a name without its
// enumerator would put the wrong picture on a menu item.
constexpr const char* k_iconFiles[] = {"erase.pvr", "new.pvr",       "show.pvr",
                                       "hide.pvr",  "next_icon.pvr", "previous_icon.pvr"};
constexpr float k_pulse = 1.0f;
/// World units within which the eraser takes a point.
constexpr float k_eraserReach = 0.01f;
/// The analogue trigger beyond which it counts as pulled.
constexpr float k_pulledTrigger = 0.01f;
constexpr float k_dash = 0.01f;
constexpr int k_connectorAlpha = 100;
/// The eraser's cross spans this many point radii either way.
constexpr float k_crossRadii = 5;
constexpr glm::ivec4 k_red(255, 0, 0, 255);
constexpr int k_triggerAxis = 1;

const bool k_registered = ToolchainRegistry::Register<PointTracerLogic>("PointTracerLogic");

PointTraceManager* GetTraces(const VoxelProject* project)
{
    // Null for a missing project as well as for a missing manager, so callers need only one test.
    return project ? project->GetPointTraceManager() : nullptr;
}

glm::ivec4 WithAlpha(glm::ivec3 color, int alpha) { return {color, alpha}; }
} // namespace

PointTracerLogic::~PointTracerLogic() = default;

void PointTracerLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    radial->SetItem(Radial::Down, m_icons[Erase], "Draw Mode", [this] { ToggleEraser(); });
    FrameStepping::SetRadialItems(GetCore(), *radial, m_icons[Next], m_icons[Previous]);
}

PointTracerToolScene* PointTracerLogic::GetScene() const { return m_tool->GetComponent<PointTracerToolScene>(); }

int PointTracerLogic::GetColorIndex() const
{
    const PointTracerToolScene* scene = GetScene();
    // Without a scene the tool draws trace 0 and is never in erase mode.
    return scene ? scene->GetColorIndex() : 0;
}

bool PointTracerLogic::IsDisabled() const { return FrameStepping::HasSingleFrame(GetCore()); }

/// The item names the mode that it enters, once it has been used.
void PointTracerLogic::ToggleEraser()
{
    PointTracerToolScene* scene = GetScene();
    Radial* radial = m_tool->GetComponent<Radial>();
    // All three are needed before anything changes, so that the mode and the radial item that
    // describes it move together.
    if (!GetCore().GetCurrentProject() || !scene || !radial)
        return;
    // Entering from colour 3 makes the scene remember 3 and hold the eraser; the next toggle finds
    // the eraser and restores 3.
    const bool erasing = scene->GetColorIndex() == PointTracerToolScene::k_eraser;
    if (erasing)
        scene->RestorePreviousColor();
    else
        scene->SetColorIndex(PointTracerToolScene::k_eraser);
    // `erasing` still describes the mode before the switch. When it was true the tool now draws,
    // so the item offers erasing again.
    radial->SetIcon(Radial::Down, m_icons[erasing ? Erase : New]);
    radial->SetLabel(Radial::Down, erasing ? "Erase Mode" : "Draw Mode");
}

bool PointTracerLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // Nothing is placed on the press. The point waits for the release, which leaves time to aim
    // with the connecting lines.
    if (button == Controller::Trigger)
        return true;
    // The show or hide item is set up anew at each press of the pad, not once in Init, because it
    // depends on the current project.
    if (button == Controller::Touchpad)
        if (const VoxelProject* project = GetCore().GetCurrentProject(); GetTraces(project))
            SetShowPointsItem(*project);
    return false;
}

void PointTracerLogic::SetShowPointsItem(const VoxelProject& project)
{
    // The lambda tells the shared helper which of a project's managers to work with. Its `auto&`
    // parameter accepts a const or a non-const project.
    if (Radial* radial = m_tool->GetComponent<Radial>())
        FrameStepping::SetShowPointsItem(
            GetCore(), *radial, project, [](auto& each) { return each.GetPointTraceManager(); }, m_icons[Show],
            m_icons[Hide]);
}

bool PointTracerLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    PointTraceManager* traces = GetTraces(project);
    // Beyond this test the project is not null either, because GetTraces gives null for a null
    // project.
    if (button != Controller::Trigger || !traces)
        return false;
    // Traces keep their points in project coordinates, so the tip is taken in those and not in the
    // world coordinates used for drawing.
    const glm::vec3 tip = GetControllerTipProjectPosition(controller);
    const int frame = project->GetCurrentFrameId();
    const int color = GetColorIndex();
    if (color == PointTracerToolScene::k_eraser)
    {
        // The search names the trace and frame of the point it found, which need not be the trace
        // last drawn or the frame on show. With nothing in reach, the release erases nothing but
        // still returns true.
        if (const std::optional nearest = FindErasable(*project, tip))
            traces->ErasePoint(nearest->traceID, nearest->frame);
        return true;
    }
    traces->InsertPoint(color, frame, tip);
    if (controller)
        controller->SetHapticPulse(k_pulse);
    return true;
}

std::optional<PointTraceManager::NearestPoint> PointTracerLogic::FindErasable(const VoxelProject& project,
                                                                              const glm::vec3& tip) const
{
    const PointTraceManager::NearestPoint nearest = project.GetPointTraceManager()->GetNearestPoint(tip);
    // The reach is given in world units while the distance is measured in project units, hence the
    // division: a scale of 2 gives 0.005 and a scale of 0.5 gives 0.02. The eraser so covers the
    // same distance in the user's space at any zoom.
    const float reach = k_eraserReach / project.GetTransformation()->GetScale();
    // A negative frame means that no point was found, so it is tested before the position is used.
    // A point exactly at the reach is not taken.
    if (nearest.frame < 0 || glm::distance(nearest.position, tip) >= reach)
        return std::nullopt;
    return nearest;
}

void PointTracerLogic::Update(float)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    const ControllerPtr& controller = m_tool->GetController();
    if (!GetTraces(project) || !controller)
        return;
    if (GetColorIndex() == PointTracerToolScene::k_eraser)
        return DrawEraserFeedback(*project);
    // The pull is read from the axis on each frame, so no pressed state has to be kept between the
    // button events, and a light pull already shows the lines.
    DrawPenFeedback(*project, Hands::GetAxis(*controller, k_triggerAxis).x > k_pulledTrigger);
}

/// Left out of a video that is being captured.
void PointTracerLogic::DrawPenFeedback(const VoxelProject& project, bool triggerPulled) const
{
    if (IsCapturingKeyFrames(GetCore()))
        return;
    const PointTraceManager& traces = *project.GetPointTraceManager();
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    const ITransformation& transformation = *project.GetTransformation();
    const int frame = project.GetCurrentFrameId(), color = GetColorIndex();
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    const float radius = traces.GetDefaultPointRadius();

    // Each lookup gives a flag and a position. With points at frames 2 and 9, frame 5 gets a line
    // from both, while frame 12 has no later neighbour and gets only the line from 9.
    if (triggerPulled)
        for (const auto& [found, neighbour] :
             {traces.GetPositionLowerBoundAtFrame(color, frame), traces.GetPositionUpperBoundAtFrame(color, frame)})
            if (found)
                renderer.DrawLine(sync, transformation.LocalToWorld(neighbour), tip, k_dash, 0.5f * radius,
                                  WithAlpha(traces.GetColorByID(color), k_connectorAlpha));

    // The multiplier enlarges only the marker; the lines above take their width from the unscaled
    // radius.
    renderer.AddVertex(tip, radius * ConfigManager::GetFloatVariable("radiusMultiplier"),
                       WithAlpha(traces.GetColorByID(color), 255));
    if (sync)
        sync->RecordPoints();
    renderer.CommitPoints();
}

void PointTracerLogic::DrawEraserFeedback(const VoxelProject& project) const
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const float radius = project.GetPointTraceManager()->GetDefaultPointRadius();
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    renderer.AddVertex(tip, radius, k_red);
    renderer.CommitPoints();

    const ITransformation& transformation = *project.GetTransformation();
    // The search works in project coordinates and drawing in world coordinates, so the tip is
    // converted on the way in and the found position on the way out. A point radius of 0.002 gives
    // the cross arms of 0.01.
    if (const std::optional nearest = FindErasable(project, transformation.WorldToLocal(tip)))
        renderer.DrawCross(GetCore().GetUserGeometrySync(), transformation.LocalToWorld(nearest->position),
                           k_crossRadii * radius, radius, k_red);
}
