/*
 * Turns trigger, grip and pad into edits of the current project's points, and draws the cursor. A
 * trigger press goes through `EditAtTip` to the counting or the proofreading branch, where
 * `CountingRules` chooses the edit from the colour, the nearest point in reach and the thumb on
 * the pad. `Update` matches the eraser to the grip, draws, and then follows the point manager's
 * state to open or close the prompts. `m_colorPromptOpen` and `m_savePromptOpen` carry the
 * prompts' state between updates and, outside proofreading, hold back edits by a press.
 */
#include "toolchain/tools/counting/countingtoollogic.h"

#include "application/usergeometrysync.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "keyframes/currentkeyframe.h"
#include "menustates/menustatemachine.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/confettimanager.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/projectref.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/common/tipcross.h"
#include "toolchain/tools/counting/countingtoolmenuhandler.h"
#include "toolchain/tools/counting/countingtoolscene.h"
#include "toolchain/tools/counting/rules/countingrules.h"

namespace
{
using CountingRules::Edit;
using Radial = RadialMenuComponent;

// The order must match the names that index `m_icons`, such as `Show`, `Hide` and `Magenta`; a
// file moved here changes the icon of another item.
constexpr const char* k_iconFiles[] = {
    "show.pvr",      "hide.pvr",          "Counting_SHOWOutsideROI.pvr", "Counting_HIDEOutsideROI.pvr",
    "next_icon.pvr", "previous_icon.pvr", "checkMarkCyan.pvr",           "checkMarkMagenta.pvr"};
constexpr float k_eraseSweepSeconds = 0.5f;
constexpr glm::ivec4 k_eraserColor(255, 0, 0, 255);
constexpr int k_messageMilliseconds = 3000;
constexpr const char* k_finished = "Finished! Use menu to save.";
constexpr const char* k_nothingFound = "Please adjust shader settings and try again.";

const bool k_registered = ToolchainRegistry::Register<CountingToolLogic>("CountingToolLogic");

CountingPointManager* GetPoints(const VoxelProject* project)
{
    return project ? project->GetCountingPointManager() : nullptr;
}

bool IsProofreading(const CountingPointManager& points)
{
    return points.GetState() == CountingPointManager::Proofreading;
}

/// The manager answers an empty list with a point outside every series, at the origin. Ids start at -1.
bool IsPoint(const Records::ColorPoint& point)
{
    return point.color >= 0 && point.color < CountingRules::k_seriesCount;
}

bool HasProofPoints(const CountingPointManager& points)
{
    // Proofreading handles temporary and counted points alike, so one of either kind is enough.
    return points.GetTempPointCount() > 0 || !points.GetCountPointList().empty();
}

/// Runs a toggle on the manager of the project that the item was set up for, and of the attached one bound to it.
void ForBoundManagers(const Core& core, const ProjectRef& project,
                      const std::function<void(CountingPointManager&)>& run)
{
    ForBoundProjects(core, project, [&](VoxelProject& each) { run(*each.GetCountingPointManager()); });
}
} // namespace

CountingToolLogic::~CountingToolLogic() = default;

void CountingToolLogic::Init(const pugi::xml_node&) { LoadIcons(m_icons, k_iconFiles); }

CountingToolScene* CountingToolLogic::GetScene() const { return m_tool->GetComponent<CountingToolScene>(); }

int CountingToolLogic::GetColor() const
{
    const CountingToolScene* scene = GetScene();
    // Without a scene the tool works with the first series.
    return scene ? scene->GetColorIndex() : 0;
}

float CountingToolLogic::GetReach(const VoxelProject& project) const
{
    // The reach is a fixed length in the room. In an enlarged volume it spans fewer project units,
    // so the hand has to come equally close at any scale.
    return project.GetTransformation()->WorldToLocalLength(CountingRules::k_reachInWorld);
}

bool CountingToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    CountingPointManager* points = GetPoints(project);
    // `GetPoints` gives null for a null project, so this test covers the project too, and it can
    // be dereferenced below.
    if (!points || !controller)
        return false;
    // An open prompt leaves the press unhandled and the radial items untouched. Proofreading is
    // exempt, because `Update` closes the prompts there.
    if ((m_savePromptOpen || m_colorPromptOpen) && !IsProofreading(*points))
        return false;

    if (button == Controller::Trigger)
    {
        EditAtTip(*project, controller);
        return true;
    }
    // Grip and pad report false even though they act here; the trigger alone is claimed.
    if (button == Controller::Grip && GetColor() != CountingRules::k_eraser && GetScene())
        GetScene()->SetColor(CountingRules::k_eraser);
    else if (button == Controller::Touchpad)
        SetRadialItems(*project);
    return false;
}

bool CountingToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (!GetCore().GetCurrentProject())
        return false;
    if (button == Controller::Trigger)
    {
        m_triggerHeld = false;
        return true;
    }
    if (button == Controller::Grip && GetScene() && GetColor() == CountingRules::k_eraser)
        GetScene()->RestoreColor();
    return false;
}

void CountingToolLogic::OnPutAway()
{
    // Does what releasing the trigger and the grip would have done and drops the sweep time, so no
    // hold carries over to the next use of the tool.
    m_triggerHeld = false;
    m_eraserHeldSeconds = 0;
    if (GetScene() && GetColor() == CountingRules::k_eraser)
        GetScene()->RestoreColor();
}

void CountingToolLogic::EditAtTip(VoxelProject& project, const ControllerPtr& controller)
{
    // Points are stored in project coordinates, so the tip is converted before any distance is
    // taken.
    const glm::vec3 tip = project.GetTransformation()->WorldToLocal(GetControllerTipWorldPosition(controller));
    m_lastPick = tip;
    m_triggerHeld = true;
    const bool thumbOnPad = Hands::GetButtonState(*controller, Controller::Touchpad) != 0;

    CountingPointManager& points = *project.GetCountingPointManager();
    if (IsProofreading(points))
        EditProofPoint(points, tip, GetReach(project), thumbOnPad);
    else
        EditCountingPoint(points, tip, GetReach(project), thumbOnPad);
    // Runs for each trigger press that gets here, even when the rules chose no edit.
    UpdateWorldStateKeyFrame(GetCore());
}

void CountingToolLogic::EditCountingPoint(CountingPointManager& points, const glm::vec3& tip, float reach,
                                          bool thumbOnPad)
{
    const Records::ColorPoint nearest = points.GetNearestPoint(tip);
    // `IsPoint` has to be part of the test. With an empty list, a reach of 5 and the tip at (1, 2,
    // 2), the answer at the origin is only 3 away and would pass for a point. A point exactly at
    // the reach is outside it.
    const bool inReach = IsPoint(nearest) && glm::distance(nearest.position, tip) < reach;
    const int color = GetColor();
    switch (CountingRules::ChooseCountingEdit(
        color, inReach ? std::optional(CountingRules::PointInReach{nearest.color}) : std::nullopt, thumbOnPad))
    {
    case Edit::Add:
        points.InsertPoint(tip, color);
        break;
    case Edit::Recolour:
        // A colour is changed by adding a point in the same place and erasing the old record.
        // `nearest` is a copy, so the insertion does not alter what is erased.
        points.InsertPoint(nearest.position, color);
        points.ErasePoint(nearest);
        break;
    case Edit::Erase:
        points.ErasePoint(nearest);
        break;
    default:
        break;
    }
}

void CountingToolLogic::EditProofPoint(CountingPointManager& points, glm::vec3 tip, float reach, bool thumbOnPad)
{
    auto [id, position] = points.GetNearestProofPoint(tip);
    // The id by which the manager marks a temporary point, as opposed to a counted one.
    constexpr int k_temporary = -2;
    // The nearest position means nothing when there are no points, so their presence is checked
    // first.
    const bool inReach = HasProofPoints(points) && glm::distance(position, tip) < reach;
    // The colour is given as 0 whatever the point's series; `isTemporary` is what tells the two
    // kinds apart.
    const std::optional near =
        inReach ? std::optional(CountingRules::PointInReach{0, id == k_temporary}) : std::nullopt;
    switch (CountingRules::ChooseProofreadingEdit(GetColor(), near, thumbOnPad))
    {
    case Edit::Add:
        points.AddTempPoint(tip);
        break;
    case Edit::Erase:
        points.EraseProofPoint(position, id);
        break;
    case Edit::MoveToTip:
        // `near` is dereferenced without a test, so the rules may answer `MoveToTip` only when a
        // point is in reach.
        if (near->isTemporary)
            points.MoveProofPoint(position, tip);
        else
        {
            // A proof point comes without its series, so the counted record is looked up for its
            // colour. This must happen before the insertion: afterwards the nearest point to the
            // tip would be the new one, and that would be erased.
            const Records::ColorPoint counted = points.GetNearestPoint(tip);
            points.InsertPoint(tip, counted.color);
            points.ErasePoint(counted);
        }
        break;
    default:
        break;
    }
}

// Called on each press of the pad that gets past the prompts, so labels, icons and callbacks match
// the state at that moment.
void CountingToolLogic::SetRadialItems(const VoxelProject& project)
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    const auto setItem = [&](int section, std::shared_ptr<ZR::Texture> icon, const std::string& label,
                             std::function<void()> callback) {
        radial->SetIcon(section, std::move(icon));
        radial->SetLabel(section, label);
        radial->SetCallback(section, Radial::Activated, std::move(callback));
    };

    const CountingPointManager& points = *project.GetCountingPointManager();
    Core& core = GetCore();
    if (IsProofreading(points))
    {
        // An empty icon, label and callback blank the section, which may still hold an item from
        // the counting state.
        setItem(Radial::Up, nullptr, "", {});
        setItem(Radial::Down, nullptr, "", {});
        // The callback looks the project up when it runs, since the current one may have changed
        // or closed after the items were set.
        setItem(Radial::Left, m_icons[Previous], "Previous Region", [&core] {
            if (VoxelProject* current = core.GetCurrentProject())
                current->GetCountProofreader()->PreviousRegion();
        });
        setItem(Radial::Right, m_icons[Next], "Next Region", [&core] {
            VoxelProject* current = core.GetCurrentProject();
            // Without a project the item does nothing. `NextRegion` returning false means that no
            // region is left, and that is what sets off the message and the confetti.
            if (!current || current->GetCountProofreader()->NextRegion())
                return;
            core.GetHUD()->ShowMessage(k_finished, k_messageMilliseconds);
            core.GetConfettiManager()->ShootConfetti();
        });
        return;
    }

    // Unlike the region items, the toggles stay with the project they were set up for, even if
    // another becomes current before one is chosen.
    const ProjectRef target(&project);
    // The callbacks keep these values and set their opposite, so an item does what its label said.
    // Bound managers also end up alike, where flipping each one's own value could leave them
    // different.
    const bool shown = points.GetShowCount(), outsideShown = points.GetShowOutsideROI();
    setItem(Radial::Up, m_icons[shown ? Hide : Show], shown ? "Hide Points" : "Show Points", [&core, target, shown] {
        ForBoundManagers(core, target, [shown](CountingPointManager& manager) { manager.SetShowCount(!shown); });
    });
    setItem(Radial::Down, nullptr, "", {});
    setItem(Radial::Left, m_icons[outsideShown ? HideOutsideRegion : ShowOutsideRegion],
            outsideShown ? "Hide Points Outside ROI" : "Show Points Outside ROI", [&core, target, outsideShown] {
                ForBoundManagers(core, target, [outsideShown](CountingPointManager& manager) {
                    manager.SetShowOutsideROI(!outsideShown);
                });
            });
    setItem(Radial::Right, nullptr, "", {});
}

void CountingToolLogic::Update(float seconds)
{
    // Comes before the project checks, so the eraser follows the grip even when no project is
    // open.
    FollowGrip();
    VoxelProject* project = GetCore().GetCurrentProject();
    CountingPointManager* points = GetPoints(project);
    // The project is tested first because `points` is null without one.
    if (!project || IsProofreading(*points))
        ClosePrompts();
    // Nothing of the tool shows in a video being captured.
    if (!points || IsCapturingKeyFrames(GetCore()))
        return;

    DrawCursor(*project, seconds);
    if (IsProofreading(*points))
        return;
    // Both prompts use the same `ConfirmationPrompt`, so the question of saving waits until the
    // one about colours is settled.
    FollowColorPrompt(*points);
    if (!m_colorPromptOpen)
        FollowSavePrompt(*points);
}

/// The grip holds the eraser.
void CountingToolLogic::FollowGrip()
{
    CountingToolScene* scene = GetScene();
    const ControllerPtr& controller = m_tool->GetController();
    if (!scene || !controller)
        return;
    // The grip's state is read at every update, which catches a press that `OnButtonPress` turned
    // away while a prompt was open. An eraser set without the grip lasts only until the next
    // update.
    const bool gripped = Hands::IsPressed(*controller, Controller::Grip);
    if (gripped && scene->GetColorIndex() != CountingRules::k_eraser)
        scene->SetColor(CountingRules::k_eraser);
    else if (!gripped && scene->GetColorIndex() == CountingRules::k_eraser)
        scene->RestoreColor();
}

void CountingToolLogic::DrawCursor(VoxelProject& project, float seconds)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    if (GetColor() != CountingRules::k_eraser)
    {
        // Letting go of the eraser resets the sweep, so the next one has to be held for the full
        // time again.
        m_eraserHeldSeconds = 0;
        return DrawColorCursor(project, tip);
    }
    DrawEraser(project, tip);
    if (Hands::IsPressed(*controller, Controller::Trigger))
        EraseWhileHeld(*project.GetCountingPointManager(), seconds);
    else
        m_eraserHeldSeconds = 0;
}

void CountingToolLogic::DrawEraser(VoxelProject& project, const glm::vec3& tip)
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    renderer.DrawCross(sync, tip, TipCross::k_halfLength, TipCross::k_width, k_eraserColor);

    const CountingPointManager& points = *project.GetCountingPointManager();
    glm::vec3 local = project.GetTransformation()->WorldToLocal(tip);
    std::optional<glm::vec3> nearest;
    // While proofreading, temporary points can be taken as well as counted ones, so the search
    // covers both.
    if (IsProofreading(points) && HasProofPoints(points))
        nearest = points.GetNearestProofPoint(local).second;
    else if (const Records::ColorPoint point = points.GetNearestPoint(local); IsPoint(point))
        nearest = point.position;
    // Distance and reach are both in project units; only the cross is drawn in the room. It marks
    // the point in reach, next to the one at the tip.
    if (nearest && glm::distance(*nearest, local) < GetReach(project))
        renderer.DrawCross(sync, project.GetTransformation()->LocalToWorld(*nearest), TipCross::k_halfLength,
                           TipCross::k_width, k_eraserColor);
}

/// Held for half a second, the eraser sweeps away whatever comes within reach.
void CountingToolLogic::EraseWhileHeld(CountingPointManager& points, float seconds)
{
    // The update that completes the time erases nothing yet. At 0.25 seconds per update, two
    // updates fill the half second and the third is the first to erase.
    if (m_eraserHeldSeconds < k_eraseSweepSeconds)
    {
        m_eraserHeldSeconds += seconds;
        return;
    }
    if (!HasProofPoints(points))
        return;
    glm::vec3 tip = GetControllerTipProjectPosition(m_tool->GetController());
    auto [id, position] = points.GetNearestProofPoint(tip);
    // At most one point goes per update, so a cluster disappears over several. The current project
    // exists here, because `Update` returns earlier when it has no points.
    if (glm::distance(position, tip) < GetReach(*GetCore().GetCurrentProject()))
        points.EraseProofPoint(position, id);
}

void CountingToolLogic::DrawColorCursor(const VoxelProject& project, const glm::vec3& tip)
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync& sync = *GetCore().GetUserGeometrySync();
    const CountingPointManager& points = *project.GetCountingPointManager();
    const glm::ivec4 color(points.GetColorByID(GetColor()), 255);

    const auto* menu = m_tool->GetComponent<CountingToolMenuHandler>();
    // With the automated tab open, the cursor is a sphere as large as the counting kernel. A tool
    // without a menu handler gets the ordinary point.
    if (GetCore().GetMenuStateMachine()->AreMenusOpen() && menu && menu->IsShowingAutomatedTab())
    {
        // Half the kernel, which is in project units.
        const float radius = 0.5f * ConfigManager::GetFloatVariable("autoCountKernel") /
                             project.GetTransformation()->WorldToLocalLength(1);
        // With a kernel of 10 units and 1000 project units to a metre, the radius is 0.5 * 10 /
        // 1000 = 0.005 in the room.
        renderer.AddVertex(tip, radius, color);
        sync.RecordSpheres();
        renderer.CommitSpheres();
        return;
    }
    renderer.AddVertex(tip, points.GetDefaultPointRadius() * ConfigManager::GetFloatVariable("radiusMultiplier"),
                       color);
    sync.RecordPoints();
    renderer.CommitPoints();
}

/// An automatic count that left a previous result asks which of the two to keep.
void CountingToolLogic::FollowColorPrompt(CountingPointManager& points)
{
    // The manager's state drives the prompt: once the previous result is no longer drawn, the
    // prompt closes, whatever ended it. The question is repeated at each update while both remain.
    if (points.GetDrawLastTempPoints())
    {
        if (m_colorPromptOpen)
            GetCore().GetHUD()->ShowFrameMessage("Which color looks better?");
        else
            OpenColorPrompt();
    }
    else if (m_colorPromptOpen)
        ClosePrompt(m_colorPromptOpen);
}

void CountingToolLogic::FollowSavePrompt(CountingPointManager& points)
{
    if (!points.GetDrawTempPoints())
    {
        if (m_savePromptOpen)
            ClosePrompt(m_savePromptOpen);
        return;
    }
    if (m_savePromptOpen)
    {
        // With no points found, the question is left out, so it does not compete with the advice
        // given on opening.
        if (points.GetTempPointCount() > 0)
            GetCore().GetHUD()->ShowFrameMessage("Would you like to save these points?");
        return;
    }
    OpenSavePrompt();
    // Shown once, since from the next update on the open prompt takes the branch above.
    if (points.GetTempPointCount() == 0)
        GetCore().GetHUD()->ShowMessage(k_nothingFound, k_messageMilliseconds);
}

void CountingToolLogic::OpenColorPrompt()
{
    Core& core = GetCore();
    const auto choose = [&core](bool keepCurrent) {
        return [&core, keepCurrent] {
            CountingPointManager* points = GetPoints(core.GetCurrentProject());
            // Checked again when the choice is made: the project may have changed, or the previous
            // result may be gone, and then the choice does nothing.
            if (points && points->GetDrawLastTempPoints())
                points->ChooseTempPointsList(keepCurrent);
        };
    };
    ConfirmationPrompt& prompt = *core.GetConfirmationPrompt();
    // The first option keeps the current result and the second the previous one, so the icons and
    // texts must stay with their callbacks.
    prompt.SetOption1Callback(choose(true));
    prompt.SetOption1Icon(m_icons[Magenta]);
    prompt.SetOption1Text("Magenta Points");
    prompt.SetOption2Callback(choose(false));
    prompt.SetOption2Icon(m_icons[Cyan]);
    prompt.SetOption2Text("Cyan Points");
    prompt.Show(true);
    m_colorPromptOpen = true;
}

void CountingToolLogic::OpenSavePrompt()
{
    Core& core = GetCore();
    const auto finish = [&core](bool accept) {
        return [&core, accept] {
            VoxelProject* project = core.GetCurrentProject();
            CountingPointManager* points = GetPoints(project);
            // A choice that comes after the temporary points have gone must neither clear anything
            // nor reset the counter.
            if (!points || !points->GetDrawTempPoints())
                return;
            // Saving and discarding both end the temporary points and reset the automatic counter;
            // `accept` alone tells them apart.
            points->ClearTempPoints(accept);
            project->ResetAutoCounter();
        };
    };
    ConfirmationPrompt& prompt = *core.GetConfirmationPrompt();
    prompt.SetOption1Callback(finish(true));
    prompt.SetOption1Text("Save Points");
    prompt.SetOption2Callback(finish(false));
    prompt.SetOption2Text("Discard Points");
    prompt.Show(false);
    m_savePromptOpen = true;
}

void CountingToolLogic::ClosePrompt(bool& open)
{
    // `open` refers to one of the two prompt flags, so the caller's member is what gets cleared.
    open = false;
    if (Radial* radial = m_tool->GetComponent<Radial>())
        radial->Close();
}

/// Without a project, or in a session, the prompts are not this tool's to show.
void CountingToolLogic::ClosePrompts()
{
    // `Update` calls this every time while there is no project or proofreading is on. Without the
    // early return it would keep hiding the shared prompt and closing the radial menu, whoever had
    // opened them.
    if (!m_savePromptOpen && !m_colorPromptOpen)
        return;
    GetCore().GetConfirmationPrompt()->SetIsShown(false);
    ClosePrompt(m_savePromptOpen);
    ClosePrompt(m_colorPromptOpen);
}
