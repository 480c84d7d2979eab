/*
 * Turns trigger, grip and touchpad events into arrows and boxes in the current project. A trigger
 * press while waiting stores the first point and starts the scene's preview. The next press starts
 * a hold timer, and its release pushes the decoration unless the hold has already cancelled it.
 * The grip switches to selection, where Update selects what the tip touches and a trigger press
 * deletes it. Transitions come from the DecoratorStates rules, and this class keeps the timer, the
 * scene and the menu in step with m_state. Without a project the button handlers do nothing and
 * Update resets the tool.
 */
#include "toolchain/tools/decorator/decoratortoollogic.h"

#include "core.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "keyframes/currentkeyframe.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/projectref.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/decorator/decoratortoolmenuhandler.h"
#include "toolchain/tools/decorator/decoratortoolscene.h"

namespace
{
using Radial = RadialMenuComponent;
using namespace DecoratorStates;

// In the order of the Icon enum, whose values index m_icons; a file added here needs its
// enumerator at the same place.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr", "Decorator_Arrow.pvr", "Decorator_Box.pvr"};
constexpr float k_cancelPulse = 2.0f;
/// The buttons' labels while the grip selects.
constexpr int k_selectionLabels = 1;

const bool k_registered = ToolchainRegistry::Register<DecoratorToolLogic>("DecoratorToolLogic");

// Null without a project, so callers test one pointer for both cases.
DecoratorToolManager* GetDecorations(const VoxelProject* project)
{
    return project ? project->GetDecoratorToolManager() : nullptr;
}
} // namespace

DecoratorToolLogic::~DecoratorToolLogic() = default;

void DecoratorToolLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);
    // Kept as a member because SetRadialItems hands the same callback to the radial menu again
    // whenever the label changes.
    m_toggleMode = [this] { ToggleMode(); };
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetLabel(Radial::Centre, "Cancel");
        radial->SetItem(Radial::Left, m_icons[Box], "Box Mode", m_toggleMode);
    }
}

DecoratorToolScene* DecoratorToolLogic::GetScene() const { return m_tool->GetComponent<DecoratorToolScene>(); }

void DecoratorToolLogic::SetState(DecoratorState state) { m_state = state; }

bool DecoratorToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    DecoratorToolManager* decorations = GetDecorations(project);
    if (!decorations)
        return false;
    switch (button)
    {
    case Controller::Trigger:
        if (IsWaiting(m_state))
            PlaceFirstPoint(controller, project->GetTransformation()->GetScale());
        else if (IsSelecting(m_state))
        {
            decorations->DeleteSelectedArrows();
            decorations->DeleteSelectedBoxes();
        }
        else
        {
            // The second press just starts the clock. The decoration waits for the release, so
            // that a long hold can still cancel it.
            m_holdTiming = true;
            m_holdSeconds = 0;
        }
        UpdateWorldStateKeyFrame(GetCore());
        return true;
    case Controller::Grip:
        ToggleSelection();
        return true;
    case Controller::Touchpad:
        SetRadialItems(*decorations);
        return false;
    default:
        return false;
    }
}

/// The first click's release places nothing.
void DecoratorToolLogic::PlaceFirstPoint(const ControllerPtr& controller, float scale)
{
    // Kept in project coordinates, so the point stays with the project if that is moved or scaled
    // before the second click.
    m_firstPoint = glm::vec4(GetControllerTipProjectPosition(controller), 1);
    if (DecoratorToolScene* scene = GetScene())
    {
        IsBoxMode(m_state) ? scene->StartBoxPreview() : scene->StartArrowPreview();
        scene->SetPreviewScale(scale);
    }
    SetState(m_state == DecoratorState::ArrowWaiting ? DecoratorState::ArrowPlaced : DecoratorState::BoxPlaced);
    // Without this, the release of this same click would find a first point and a hold time of 0,
    // and would push a decoration at once.
    m_skipRelease = true;
}

void DecoratorToolLogic::SetRadialItems(const DecoratorToolManager& decorations)
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    // Captured by value below, so the item does what its label said when the touchpad was pressed:
    // shown as true gives "Hide Decorations" and sets false.
    const bool shown = decorations.GetIsShowingDecorations();
    radial->SetItem(Radial::Up, m_icons[shown ? Hide : Show], shown ? "Hide Decorations" : "Show Decorations",
                    [&core = GetCore(), target = ProjectRef(GetCore().GetCurrentProject()), shown] {
                        ForBoundProjects(core, target, [shown](VoxelProject& each) {
                            each.GetDecoratorToolManager()->SetIsShowingDecorations(!shown);
                        });
                    });
    radial->SetItem(Radial::Left, m_icons[m_boxMode ? Arrow : Box], m_boxMode ? "Arrow Mode" : "Box Mode",
                    m_toggleMode);
}

bool DecoratorToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    DecoratorToolManager* decorations = GetDecorations(project);
    if (!decorations)
        return false;
    if (button == Controller::Grip)
    {
        ToggleSelection();
        return true;
    }
    if (button != Controller::Trigger)
        return false;
    // Reads the flag and clears it in one step, so it swallows one release and the next one
    // counts.
    if (std::exchange(m_skipRelease, false))
        return false;
    // After a cancel the state is already back to waiting, so HasFirstPoint fails and the release
    // just clears the timer.
    if (m_holdSeconds <= k_cancelSeconds && HasFirstPoint(m_state))
        PushDecoration(*decorations, controller, project->GetTransformation()->GetScale());
    m_holdTiming = false;
    m_holdSeconds = 0;
    return false;
}

/// The second click ends the decoration at the tip, as thick as the dial says.
void DecoratorToolLogic::PushDecoration(DecoratorToolManager& decorations, const ControllerPtr& controller, float scale)
{
    DecoratorToolScene* scene = GetScene();
    if (!scene)
        return;
    scene->StopPreview();
    const glm::vec4 end(GetControllerTipProjectPosition(controller), 1);
    // World units to project units: a thickness of 0.0104 at a project scale of 2 is stored as a
    // radius of 0.0052.
    const float radius = scene->GetThickness() / scale;
    if (m_state == DecoratorState::ArrowPlaced)
        decorations.PushArrow(m_firstPoint, end, radius, scene->GetColor());
    else
        decorations.PushBox(m_firstPoint, end, radius, scene->GetColor());
    // The state must change after the push, since the branch above still needs it to tell an arrow
    // from a box.
    SetState(Waiting(m_state));
    UpdateWorldStateKeyFrame(GetCore());
}

void DecoratorToolLogic::ToggleSelection()
{
    // The qualified name reaches the rule; unqualified, it would find this member function
    // instead.
    SetState(DecoratorStates::ToggleSelection(m_state));
    const bool selecting = IsSelecting(m_state);
    if (DecoratorToolScene* scene = GetScene())
    {
        scene->SetSelectionMode(selecting);
        if (selecting)
            scene->StopPreview();
    }
    m_tool->SetLabelVariant(selecting ? k_selectionLabels : 0);
}

void DecoratorToolLogic::ToggleMode()
{
    if (!GetCore().GetProject() || IsSelecting(m_state))
        return;
    SetState(DecoratorStates::ToggleMode(m_state));
    // Follows the state rather than being flipped by itself, so the two agree after a toggle by
    // the radial menu or by SetBoxMode.
    m_boxMode = IsBoxMode(m_state);
    // A first point stays; the preview starts afresh at the tip.
    if (DecoratorToolScene* scene = GetScene(); scene && HasFirstPoint(m_state))
        m_boxMode ? scene->StartBoxPreview() : scene->StartArrowPreview();
    if (auto* menu = m_tool->GetComponent<DecoratorToolMenuHandler>())
        menu->SyncRadioButtons(m_state);
}

void DecoratorToolLogic::SetBoxMode(bool boxMode)
{
    // ToggleMode can only flip, so choosing the mode already in force must stop here or it would
    // switch to the other one.
    if (boxMode == m_boxMode)
        return;
    m_boxMode = boxMode;
    ToggleMode();
}

// Leaves the preview running; both callers, Update and the menu handler, stop it themselves
// afterwards.
void DecoratorToolLogic::Reset()
{
    m_boxMode = false;
    m_holdTiming = m_skipRelease = false;
    m_holdSeconds = 0;
    SetState(DecoratorStates::Reset(m_state));
}

void DecoratorToolLogic::OnPutAway()
{
    m_holdTiming = m_skipRelease = false;
    m_holdSeconds = 0;
    // The grip that holds the selection will not be heard coming up.
    if (IsSelecting(m_state))
        ToggleSelection();
}

void DecoratorToolLogic::Update(float seconds)
{
    // The grip is polled as well as listened to, so selection also ends when its release was not
    // heard or the controller is gone.
    const ControllerPtr& controller = m_tool->GetController();
    if (IsSelecting(m_state) && !(controller && Hands::IsPressed(*controller, Controller::Grip)))
        ToggleSelection();

    DecoratorToolManager* decorations = GetDecorations(GetCore().GetCurrentProject());
    DecoratorToolScene* scene = GetScene();
    if (!decorations)
    {
        Reset();
        if (scene)
            scene->StopPreview();
        return;
    }
    FollowHold(seconds);
    if (IsSelecting(m_state))
    {
        // Still selecting at this point means that the check above found a controller with its
        // grip down, so the tip can be read.
        const glm::vec4 tip(GetControllerTipProjectPosition(controller), 1);
        decorations->SelectArrow(tip);
        decorations->SelectBox(tip);
    }
    if (scene)
        scene->SetIdle(IsWaiting(m_state));
}

/// Held long enough, the trigger cancels the decoration in progress; its release then places nothing.
void DecoratorToolLogic::FollowHold(float seconds)
{
    if (!m_holdTiming)
        return;
    // With frames of 0.25 s the sum runs 0.25, 0.5, 0.75, and the third frame cancels while the
    // trigger is still down.
    m_holdSeconds += seconds;
    if (m_holdSeconds < k_cancelSeconds)
        return;
    m_holdTiming = false;
    if (DecoratorToolScene* scene = GetScene())
        scene->StopPreview();
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_cancelPulse);
    SetState(Waiting(m_state));
}
