/*
 * Turns trigger and grip presses into edits of the current project's point series. Update keeps
 * the hovered point current while nothing is dragged, a trigger press acts on that point or
 * creates a new one, and later updates move it until the drag ends. The hovered point doubles as
 * the dragged one, so it must not be searched for again during a drag. The drag also remembers its
 * project, because the current project may change before the trigger comes up. The eraser is a
 * colour index of the tool's scene, chosen while the grip is held.
 */
#include "toolchain/tools/oniontracker/oniontrackertoollogic.h"

#include "core.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/framestepping.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/oniontracker/oniontrackertoolscene.h"

#include <glm/geometric.hpp>

namespace
{
using Radial = RadialMenuComponent;

// In the order of the Icon enumeration, which indexes the loaded textures.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr", "next_icon.pvr", "previous_icon.pvr"};
constexpr float k_pulse = 1.0f, k_tickPulse = 0.5f;
/// World units of travel between the ticks of a drag.
constexpr double k_tickDistance = 0.025;
/// A new series' point is grabbed from the handles this near, in the project's units.
constexpr float k_newPointReach = 1.0f;
/// A point is hovered within this many of its radii.
constexpr float k_hoverRadii = 4.0f;

const bool k_registered = ToolchainRegistry::Register<OnionTrackerToolLogic>("OnionTrackerToolLogic");

// Treats no project and a project without a tracking manager alike, so callers need a single null
// test.
OnionTrackingManager* GetSeries(const VoxelProject* project)
{
    return project ? project->GetOnionTrackingManager() : nullptr;
}

// Accepts a null controller, which OnPutAway relies on to end a drag without a pulse.
void Pulse(const ControllerPtr& controller, float strength = k_pulse)
{
    if (controller)
        controller->SetHapticPulse(strength);
}
} // namespace

OnionTrackerToolLogic::~OnionTrackerToolLogic() = default;

void OnionTrackerToolLogic::Init(const pugi::xml_node&)
{
    // Loaded before the radial menu is looked up, as SetShowPointsItem uses the icons later too.
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    FrameStepping::SetRadialItems(GetCore(), *radial, m_icons[Next], m_icons[Previous]);
}

OnionTrackerToolScene* OnionTrackerToolLogic::GetScene() const { return m_tool->GetComponent<OnionTrackerToolScene>(); }

// Falls back to index 0 when the tool has no scene component.
int OnionTrackerToolLogic::GetColorIndex() const
{
    const OnionTrackerToolScene* scene = GetScene();
    return scene ? scene->GetColorIndex() : 0;
}

bool OnionTrackerToolLogic::IsDisabled() const { return FrameStepping::HasSingleFrame(GetCore()); }

// Without a series nothing is handled. Otherwise only the trigger returns true; touchpad and grip
// do their work here and still return false.
bool OnionTrackerToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!GetSeries(project))
        return false;
    switch (button)
    {
    case Controller::Trigger:
        PressTrigger(*project, controller);
        return true;
    case Controller::Touchpad:
        SetShowPointsItem(*project);
        return false;
    case Controller::Grip:
        // Skipped when the eraser is already selected, so a repeated press makes no second change
        // to the colour index.
        if (OnionTrackerToolScene* scene = GetScene();
            scene && scene->GetColorIndex() != OnionTrackerToolScene::k_eraser)
            scene->SetColorIndex(OnionTrackerToolScene::k_eraser);
        return false;
    default:
        return false;
    }
}

// Chooses by colour index and hovered point: the eraser removes the hovered point, or does nothing
// over empty space; a hovered point is recoloured or dragged; otherwise a new series starts at the
// tip.
void OnionTrackerToolLogic::PressTrigger(VoxelProject& project, const ControllerPtr& controller)
{
    // Set before any early return, since Hover and Update use it to hold back pulses and highlight
    // changes while the trigger is down.
    m_triggerHeld = true;
    OnionTrackingManager& series = *project.GetOnionTrackingManager();
    const int frame = project.GetCurrentFrameId();
    const glm::vec3 tip = GetControllerTipProjectPosition(controller);
    const int color = GetColorIndex();

    if (color == OnionTrackerToolScene::k_eraser)
    {
        if (m_hovered)
        {
            series.RemovePointFromSeries(frame, m_hovered);
            Pulse(controller);
        }
        return;
    }
    if (m_hovered)
    {
        // A further press during a drag is ignored, so the point is not grabbed twice.
        if (m_dragging)
            return;
        if (m_colorSeriesMode)
            return series.ChangeSeriesColor(GetOnionColorValue(color), m_hovered);
        return StartDrag(project, controller, tip);
    }
    // The new series' point is at once in the hand, to be placed before the trigger comes up.
    series.CreatePointSeries(frame, tip, GetOnionColorValue(color));
    // The point just made is found again by position. It lies at the tip, so it should be the
    // nearest within reach; if none is found, no drag begins.
    m_hovered = series.GetObjectScene()->GetClosestObject(tip, k_newPointReach);
    if (m_hovered)
        StartDrag(project, controller, tip);
}

// Needs a hovered point. It records the project and the tip's position, then tells the manager
// which hand is dragging before the point is grabbed.
void OnionTrackerToolLogic::StartDrag(VoxelProject& project, const ControllerPtr& controller, const glm::vec3& tip)
{
    m_dragging = true;
    m_dragProject = ProjectRef(&project);
    m_lastPulsePosition = tip;
    project.GetOnionTrackingManager()->SetIsDragging(true, m_tool->IsRightHand());
    m_hovered->Grab();
    Pulse(controller);
}

void OnionTrackerToolLogic::SetShowPointsItem(const VoxelProject& project)
{
    if (Radial* radial = m_tool->GetComponent<Radial>())
        FrameStepping::SetShowPointsItem(
            GetCore(), *radial, project, [](auto& each) { return each.GetOnionTrackingManager(); }, m_icons[Show],
            m_icons[Hide]);
}

// Does not ask for a series first, unlike the press, so a drag can still end after the current
// project has changed or gone.
bool OnionTrackerToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    switch (button)
    {
    case Controller::Trigger:
        m_triggerHeld = false;
        EndDrag(controller);
        return true;
    case Controller::Grip:
        if (OnionTrackerToolScene* scene = GetScene())
            scene->SetColorIndex(scene->GetPreviousColorIndex());
        return false;
    default:
        return false;
    }
}

void OnionTrackerToolLogic::EndDrag(const ControllerPtr& controller)
{
    // Clears the flag and returns if no drag was running, so release, Update and putting the tool
    // away can all call this without ending a drag twice.
    if (!std::exchange(m_dragging, false))
        return;
    if (m_hovered)
        m_hovered->Release();
    // Looks the project up again instead of keeping a pointer, because it may have been closed
    // during the drag. The point is released before the world state is updated.
    if (OnionTrackingManager* series = GetSeries(m_dragProject.Find(GetCore())))
    {
        series->UpdateWorldState();
        series->SetIsDragging(false, m_tool->IsRightHand());
    }
    m_dragProject = ProjectRef(nullptr);
    Pulse(controller);
}

void OnionTrackerToolLogic::OnPutAway()
{
    // The trigger's release may not arrive once the tool is put away, so its state is reset here.
    m_triggerHeld = false;
    EndDrag(nullptr);
    // The grip that holds the eraser will not be heard coming up.
    if (OnionTrackerToolScene* scene = GetScene(); scene && scene->GetColorIndex() == OnionTrackerToolScene::k_eraser)
        scene->SetColorIndex(scene->GetPreviousColorIndex());
}

/// A grip release that was not heard does not leave the eraser on.
void OnionTrackerToolLogic::EndEraserWithoutGrip()
{
    OnionTrackerToolScene* scene = GetScene();
    const ControllerPtr& controller = m_tool->GetController();
    // A missing controller counts as not gripped, so the eraser is dropped then as well.
    const bool gripped = controller && Hands::IsPressed(*controller, Controller::Grip);
    if (scene && !gripped && scene->GetColorIndex() == OnionTrackerToolScene::k_eraser)
        scene->SetColorIndex(scene->GetPreviousColorIndex());
}

// A drag whose project is no longer the current one ends before the tip is read, or the point
// would be moved by a position in another project's space. This also comes before the hovered
// point is cleared, as EndDrag still has to release it.
void OnionTrackerToolLogic::Update(float)
{
    EndEraserWithoutGrip();
    VoxelProject* project = GetCore().GetCurrentProject();
    OnionTrackingManager* series = GetSeries(project);
    if (m_dragging && (!project || m_dragProject.Find(GetCore()) != project))
        EndDrag(m_tool->GetController());
    if (!series)
    {
        m_hovered = nullptr;
        return;
    }

    const glm::vec3 tip = GetControllerTipProjectPosition(m_tool->GetController());
    if (m_dragging)
        Drag(*project, tip);
    else
        Hover(*project, tip);
    // While the trigger is held without a drag, as after erasing a point, the highlight is left
    // unchanged.
    if (!m_triggerHeld || m_dragging)
        series->SetHighlightedPoint(m_hovered);
}

void OnionTrackerToolLogic::Hover(const VoxelProject& project, const glm::vec3& tip)
{
    // Dividing by the scale keeps the reach constant in world units. With a radius of 0.01 and a
    // scale of 0.5 it is 0.02, and four radii make 0.08 project units, which is 0.04 in the world.
    const float reach = GetOnionPointRadius() / project.GetTransformation()->GetScale();
    InteractiveObjectPtr closest =
        project.GetOnionTrackingManager()->GetObjectScene()->GetClosestObject(tip, reach * k_hoverRadii);
    // Pulses once on reaching a different point, and must be tested before the assignment below
    // overwrites the old one.
    if (closest && closest != m_hovered && !m_triggerHeld)
        Pulse(m_tool->GetController());
    m_hovered = std::move(closest);
}

void OnionTrackerToolLogic::Drag(const VoxelProject& project, const glm::vec3& tip)
{
    // Converts the world distance to project units: at a scale of 0.5 a tick comes every 0.05
    // units.
    const double tick = k_tickDistance / project.GetTransformation()->GetScale();
    // Measured from the last pulse, not the last frame, so slow movement still adds up to a tick.
    if (glm::distance(glm::dvec3(m_lastPulsePosition), glm::dvec3(tip)) > tick)
    {
        m_lastPulsePosition = tip;
        Pulse(m_tool->GetController(), k_tickPulse);
    }
    // The point follows the tip in every frame of the drag, whether or not a tick was due, with an
    // identity rotation.
    if (m_hovered)
        m_hovered->SetPositionAndRotation(tip, glm::mat4(1));
}
