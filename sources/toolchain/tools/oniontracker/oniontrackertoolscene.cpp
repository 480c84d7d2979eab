/*
 * Steps the project through its time frames by the pad's dial, then draws the controller's screen
 * and a marker at its tip. Each Update takes one turn from the dial, asks the project for the
 * frame that lies the skip away, and draws afterwards, so the screen reflects the request where it
 * has already taken effect. Colour and skip are plain state set from outside through the setters;
 * the marker's form also depends on the series mode, which the logic component holds. Without a
 * project, none of this runs.
 */
#include "toolchain/tools/oniontracker/oniontrackertoolscene.h"

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/oniontracker/oniontrackertoollogic.h"
#include "zrframework/zrstrings.h"

namespace
{
constexpr int k_dialSteps = 8;
constexpr const char* k_screenFormat = "Frame: <c#a0a010ff>%d</c><n>Frame Skip: <c#a0a010ff>%d</c>";
constexpr glm::vec2 k_screenPosition(10, 25);
constexpr glm::ivec4 k_red(255, 0, 0, 255);
/// Of the tip's point, before the setting "radiusMultiplier"; larger while it recolours whole series.
constexpr float k_pointSize = 0.001f, k_seriesPointSize = 0.003f;

const bool k_registered = ToolchainRegistry::Register<OnionTrackerToolScene>("OnionTrackerToolScene");
} // namespace

void OnionTrackerToolScene::Init(const pugi::xml_node& component)
{
    DialScreenScene::Init(component);
    InitDial(k_dialSteps);
    m_frameSkip = 1;
    m_color = m_previousColor = 0;
}

void OnionTrackerToolScene::SetColorIndex(int color)
{
    // Going from colour 2 to the eraser stores 2 as the previous colour. Going on from the eraser
    // to 4 leaves it at 2, so the previous index never becomes the eraser's.
    if (m_color != k_eraser)
        m_previousColor = m_color;
    m_color = color;
}

void OnionTrackerToolScene::Update(float seconds)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;

    // A turn by any number of detents within one frame is one skip; frames outside the series are not loaded.
    const int frame = project->GetCurrentFrameId();
    switch (UpdateDial(seconds))
    {
    case DialTurn::Forward:
        // From frame 10 with a skip of 3, forward asks for 13 and backward for 7. The result is
        // neither wrapped nor clamped here.
        project->LoadFrame(frame + m_frameSkip, true);
        break;
    case DialTurn::Backward:
        project->LoadFrame(frame - m_frameSkip, true);
        break;
    case DialTurn::None:
        break;
    }

    // The current frame is read again because LoadFrame may have changed it since `frame` was
    // taken. One is added for display, so id 0 reads as frame 1.
    const ControllerScreen::Text text[] = {{ZR::Format(k_screenFormat, project->GetCurrentFrameId() + 1, m_frameSkip),
                                            ControllerScreen::k_lineStyle, k_screenPosition}};
    m_screen.Render(text, true);
    DrawTipMarker();
}

/// Once a frame, for every view, and recorded for the other users of a session.
void OnionTrackerToolScene::DrawTipMarker() const
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    // Returning here also keeps the eraser's index away from the colour lookup below.
    if (m_color == k_eraser)
        return renderer.DrawCross(sync, tip, TipCross::k_halfLength, TipCross::k_width, k_red);

    const auto* logic = m_tool->GetComponent<OnionTrackerToolLogic>();
    const bool seriesMode = logic && logic->GetColorSeriesMode();
    // With a multiplier of 2 the marker's size is 0.002 when drawing and 0.006 in series mode.
    const float size =
        (seriesMode ? k_seriesPointSize : k_pointSize) * ConfigManager::GetFloatVariable("radiusMultiplier");
    renderer.AddVertex(tip, size, glm::ivec4(GetOnionColorValue(m_color), 255));
    if (seriesMode)
    {
        // The kind recorded has to match the kind committed, spheres here and points below, or the
        // session's other users would be sent a different marker from the one drawn.
        if (sync)
            sync->RecordSpheres();
        renderer.CommitSpheres();
        return;
    }
    if (sync)
        sync->RecordPoints();
    renderer.CommitPoints();
}
