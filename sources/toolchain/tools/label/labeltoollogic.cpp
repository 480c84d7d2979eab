/*
 * Handles placing, moving and deleting a project's labels with the controller tip. Update picks
 * the label near the tip into m_hovered, and the button handlers act on that choice: a trigger
 * press starts a move, and the release ends it, places a new label or, with the grip held, deletes
 * one. The borrowed m_hovered pointer, m_moving and m_gripHeld are shared by them all, so the
 * pointer is checked against the manager's list before it is used for a move. The dial picks the
 * text and the radial menu the size used for the next label.
 */
#include "toolchain/tools/label/labeltoollogic.h"

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/labelmanager/labelmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/controllerdial.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/common/tipcross.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>

namespace
{
using Radial = RadialMenuComponent;

// Same order as the Icon enum, whose values index the loaded icons.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr", "next_icon.pvr", "previous_icon.pvr"};
constexpr int k_textSteps = 8;
constexpr float k_pulse = 2.0f;
constexpr glm::ivec4 k_red(255, 0, 0, 255), k_orange(255, 153, 5, 255), k_white(255);
constexpr float k_labelCross = 0.02f, k_labelCrossWidth = 0.002f;

const bool k_registered = ToolchainRegistry::Register<LabelToolLogic>("LabelToolLogic");

// Folds a missing project into a null manager, so callers test one pointer; a manager that isn't
// null also proves that the project exists.
LabelManager* GetLabels(const VoxelProject* project) { return project ? project->GetLabelManager() : nullptr; }
} // namespace

LabelToolLogic::~LabelToolLogic() = default;

void LabelToolLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);

    // The dial rests in the middle of its last step, so that the first turn either way changes the text.
    TouchpadDial::Wheel& wheel = m_dial.wheels.front();
    wheel.stepCount = k_textSteps;
    wheel.coasting = false;
    wheel.angle = wheel.GetRestingAngle(k_textSteps - 1);
    // Reported as where it rests, so that the first turn is measured from there.
    wheel.currentStep = k_textSteps - 1;
    m_dial.cyclic = true;
    // The swipe component is looked up at each step, so the tool works without one.
    m_dial.stepCallback = [this] {
        if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
            swipe->ResetActiveMode();
    };
    // FollowDial compares against this, so it must start equal to the wheel's step or the first
    // movement would be judged from the wrong place.
    m_rememberedStep = wheel.currentStep;
    // The starting step of 3 gives 3 * 0.00025 = 0.00075.
    m_labelSize = float(m_sizeStep) * k_sizePerStep;
    SetRadialItems();
}

void LabelToolLogic::SetRadialItems()
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    radial->SetItem(Radial::Up, m_icons[Hide], "Hide Labels", [this] { ToggleShowLabels(); });
    radial->SetItem(Radial::Right, m_icons[Next], "Increase Size", [this] { StepSize(1); });
    radial->SetItem(Radial::Left, m_icons[Previous], "Decrease Size", [this] { StepSize(-1); });
}

void LabelToolLogic::StepSize(int change)
{
    if (!GetCore().GetProject())
        return;
    // Stays within 0 to 7: an increase at 7 leaves the size at 7 * 0.00025 = 0.00175. Labels
    // already placed keep their size.
    m_sizeStep = std::clamp(m_sizeStep + change, 0, k_maxSizeStep);
    m_labelSize = float(m_sizeStep) * k_sizePerStep;
}

void LabelToolLogic::ToggleShowLabels()
{
    if (!GetCore().GetProject())
        return;
    // The setting is kept in the configuration and saved at once, not in this tool.
    const bool shown = !ConfigManager::GetBoolVariable("showLabels");
    ConfigManager::SetBoolVariable("showLabels", shown);
    ConfigManager::SaveConfig();
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        // The item shows what the next press will do, so it offers hiding while the labels are
        // shown.
        radial->SetIcon(Radial::Up, m_icons[shown ? Hide : Show]);
        radial->SetLabel(Radial::Up, shown ? "Hide Labels" : "Show Labels");
    }
}

// The grip is consumed here, while a trigger press returns false even when it starts a move.
// Placing and deleting wait for the trigger's release.
bool LabelToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Grip)
    {
        m_gripHeld = true;
        // A move in progress is finished before delete mode takes over; otherwise the trigger's
        // release would take the delete branch and the move would never be saved.
        if (LabelManager* labels = GetLabels(GetCore().GetCurrentProject()); labels && m_moving)
        {
            FinishMove(*labels);
            if (controller)
                controller->SetHapticPulse(k_pulse);
        }
        m_moving = false;
        m_hovered = nullptr;
        return true;
    }
    LabelManager* labels = GetLabels(GetCore().GetCurrentProject());
    if (button == Controller::Trigger && labels && labels->Holds(m_hovered) && !m_moving)
    {
        m_moving = true;
        // Both start at the label's own position, because MovedLabel recognises the label by
        // m_movedTo and must succeed before the first MoveLabel.
        m_savedPosition = m_movedTo = m_hovered->position;
    }
    return false;
}

bool LabelToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Grip)
    {
        m_gripHeld = false;
        return true;
    }
    if (button != Controller::Trigger)
        return false;
    // Without a project or controller the release does nothing, yet it still counts as handled.
    if (VoxelProject* project = GetCore().GetCurrentProject(); project && controller)
        ReleaseTrigger(*project, controller);
    return true;
}

/// Deletes with the grip held, ends a move, or else places the current text.
void LabelToolLogic::ReleaseTrigger(VoxelProject& project, const ControllerPtr& controller)
{
    LabelManager& labels = *project.GetLabelManager();
    const ITransformation& placement = *project.GetTransformation();
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    // The grip is tested first, so deleting wins over the other two outcomes.
    if (m_gripHeld)
    {
        if (const Records::PlacedLabelInfo* nearest = labels.GetClosestLabel(tip, &placement))
            labels.EraseLabel(*nearest);
        // The erased label may be the hovered one, so the pointer is dropped until the next Hover.
        m_hovered = nullptr;
    }
    else if (m_moving)
        FinishMove(labels);
    else
    {
        // The chosen size is in world units, so the zoom is divided out before storing. At scale 4
        // with a fit scale of 2 the zoom is 2, and 0.00075 is stored as 0.000375.
        const float zoom = placement.GetScale() / placement.GetFitScale();
        labels.PushLabel(m_textIndex, placement.WorldToLocal(tip), m_labelSize / zoom);
        m_hovered = nullptr;
    }
    controller->SetHapticPulse(k_pulse);
}

void LabelToolLogic::FinishMove(LabelManager& labels)
{
    // MovedLabel may give null here, which is passed on as it is. The old position goes along with
    // the label, and the pointer is cleared only afterwards because MovedLabel reads it.
    labels.SaveMovedLabel(MovedLabel(labels), m_savedPosition);
    m_hovered = nullptr;
    m_moving = false;
}

/// The label being moved, or null once it has gone. The labels after one that goes close up in the list, so the
/// borrowed pointer may come to hold another label: one that is not where the move put it.
Records::PlacedLabelInfo* LabelToolLogic::MovedLabel(const LabelManager& labels) const
{
    // Holds comes first, so a pointer that has left the list is not dereferenced. The exact
    // comparison relies on MoveLabel storing m_movedTo unchanged; rounding there would end the
    // move at the next Update.
    return labels.Holds(m_hovered) && m_hovered->position == m_movedTo ? m_hovered : nullptr;
}

bool LabelToolLogic::OnButtonTouch(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad || !GetCore().GetCurrentProject() || !controller)
        return false;
    m_dial.Touch(Hands::GetAxis(*controller));
    return true;
}

bool LabelToolLogic::OnButtonUntouch(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Touchpad)
        return false;
    m_dial.touched = false;
    return true;
}

// Putting the tool away keeps a moved label where it is and saves it, then clears the held states,
// so that the tool doesn't resume in delete mode or in the middle of a move.
void LabelToolLogic::OnPutAway()
{
    if (LabelManager* labels = GetLabels(GetCore().GetCurrentProject()); labels && m_moving)
        FinishMove(*labels);
    m_moving = false;
    m_hovered = nullptr;
    m_gripHeld = false;
    m_dial.touched = false;
}

void LabelToolLogic::Update(float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    // Polls the button too, so delete mode ends even if the grip's release never reached this
    // tool.
    if (m_gripHeld && !Hands::IsPressed(*controller, Controller::Grip))
        m_gripHeld = false;

    VoxelProject* project = GetCore().GetCurrentProject();
    LabelManager* labels = GetLabels(project);
    // A move whose label is gone, with its project or from the list, has nothing left to move.
    if (!labels || (m_hovered && !labels->Holds(m_hovered)) || (m_moving && !MovedLabel(*labels)))
    {
        // Cleared before the code below could hand the pointer to MoveLabel.
        m_hovered = nullptr;
        m_moving = false;
    }

    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    // Delete mode skips the dial, hovering and moving. It comes before the check on labels because
    // its tip cross is drawn without a project as well.
    if (m_gripHeld)
        return DrawDeleteCursor(project, tip);
    if (!labels)
        return;

    // A pressed pad holds the text still; the dial is followed only while the pad is not pressed.
    if (!Hands::IsPressed(*controller, Controller::Touchpad))
        FollowDial(*labels, seconds);
    if (m_moving)
    {
        // Remembered in the project's own space, the space of the label's position, so that
        // MovedLabel can compare the two next time.
        m_movedTo = project->GetTransformation()->WorldToLocal(tip);
        labels->MoveLabel(m_hovered, m_movedTo);
        DrawCross(tip, k_labelCross, k_labelCrossWidth, k_orange);
    }
    else
        Hover(*project, tip);
    DrawCross(tip, k_labelCross, k_labelCrossWidth, m_hovered ? k_orange : k_white);
}

/// A change of detent steps the text: up the dial goes forwards, down backwards, also from the last detent to the
/// first.
void LabelToolLogic::FollowDial(LabelManager& labels, float seconds)
{
    UpdateDial(m_dial, m_tool->GetController(), seconds);
    if (!m_dial.moved)
        return;
    // One update changes the text by one at most: going from detent 2 to 5 is a single step to the
    // next text.
    const int step = m_dial.wheels.front().currentStep;
    if (step > m_rememberedStep)
        m_textIndex = labels.GetNextLabelIndex(m_textIndex);
    else if (step < m_rememberedStep)
        m_textIndex = labels.GetPreviousLabelIndex(m_textIndex);
    m_rememberedStep = step;
}

void LabelToolLogic::Hover(VoxelProject& project, const glm::vec3& tip)
{
    LabelManager& labels = *project.GetLabelManager();
    const ITransformation& placement = *project.GetTransformation();
    // Chosen afresh on each update, so the pointer follows the tip; null means no label was found,
    // and the text to be placed is previewed instead.
    m_hovered = labels.GetClosestLabel(tip, &placement);
    if (m_hovered)
        DrawCross(placement.LocalToWorld(m_hovered->position), k_labelCross, k_labelCrossWidth, k_orange);
    else
        Preview(labels, tip);
}

void LabelToolLogic::Preview(const LabelManager& labels, const glm::vec3& tip) const
{
    const LabelManager::LabelTexture picture = labels.GetLabelTexture(m_textIndex);
    // A text without a texture has no preview.
    if (!picture.texture)
        return;
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.SetTexture(picture.texture, picture.size, picture.size / 2);
    // Uses the size without dividing by the zoom, since this is drawn at the tip in world space,
    // unlike the stored size in ReleaseTrigger.
    renderer.AddVertex(tip, m_labelSize, k_white);
    renderer.CommitBillboards();
}

void LabelToolLogic::DrawDeleteCursor(VoxelProject* project, const glm::vec3& tip) const
{
    DrawCross(tip, TipCross::k_halfLength, TipCross::k_width, k_red);
    LabelManager* labels = GetLabels(project);
    if (!labels)
        return;
    const ITransformation& placement = *project->GetTransformation();
    // The same lookup as in ReleaseTrigger, so the label marked red is the one that releasing the
    // trigger at this tip position deletes.
    if (const Records::PlacedLabelInfo* nearest = labels->GetClosestLabel(tip, &placement))
        DrawCross(placement.LocalToWorld(nearest->position), k_labelCross, k_labelCrossWidth, k_red);
}

void LabelToolLogic::DrawCross(const glm::vec3& at, float halfLength, float width, const glm::ivec4& color) const
{
    GetCore().GetGeometryRenderer()->DrawCross(GetCore().GetUserGeometrySync(), at, halfLength, width, color);
}
