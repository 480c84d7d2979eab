/*
 * Runs mesh editing as a state machine that trigger releases, radial menu items and the
 * confirmation prompt move forward. A release picks the hovered mesh into the selection; split and
 * merge then compute on a worker, and a continuation shows the results and asks for acceptance.
 * Accepting stores the edit, while a reset or a mode change drops it. The state decides what each
 * input does, so the order of state changes and clean-up calls matters. Each piece of worker work
 * takes a new operation number and raises the manager's pending count, and its continuation checks
 * the one and lowers the other.
 */
#include "toolchain/tools/meshcorrector/meshcorrectortoollogic.h"

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "hud/hud.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/hands.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/meshtools.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/meshcorrector/meshcorrectortoolscene.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"
#include "zrframework/zrlog.h"

#include <algorithm>

using State = MeshCorrectorState;

namespace
{
using Radial = RadialMenuComponent;

// The initialiser registers the class under this name when the program's static objects are set
// up; the value itself is not read here.
const bool k_registered = ToolchainRegistry::Register<MeshCorrectorToolLogic>("MeshCorrectorToolLogic");

// The order must match the `Icon` enum, since the loaded textures are looked up by its values: the
// third file, for instance, is used as `DeleteIcon`.
constexpr const char* k_iconFiles[] = {
    "splitMesh.pvr", "mergeMesh.pvr", "erase.pvr", "eraseVertices.pvr", "Transformation_ResetMesh.pvr",
    "checkMark.pvr"};
constexpr float k_discThickness = 0.001f;
constexpr glm::ivec4 k_discColor(50, 0, 0, 255);
constexpr glm::ivec3 k_brushColor(10, 120, 10);
/// The restoring brush is this much dimmer.
constexpr int k_restoreDimming = 3;
constexpr float k_pulse = 1.0f;
// Three indices make one triangle, so a half with fewer has nothing to show.
constexpr int k_minIndices = 3;
constexpr int k_failureMilliseconds = 3000;
constexpr const char* k_saveFailure = "The meshes could not be saved. Nothing was changed.";

glm::ivec3 GetLaserColor(State state)
{
    switch (state)
    {
    case State::SplitIdle:
        return {120, 10, 10};
    case State::MergeIdle:
    case State::MergeFirstSelected:
        return {10, 10, 120};
    case State::DeleteIdle:
        return {120, 120, 10};
    default:
        return k_brushColor;
    }
}

bool IsHovering(State state)
{
    // In these states the laser looks for a mesh. Once a mesh is chosen for splitting or brushing,
    // the hand places the plane or the sphere instead, and the laser is left out.
    return state == State::SplitIdle || state == State::MergeIdle || state == State::MergeFirstSelected ||
           state == State::DeleteIdle || state == State::BrushIdle;
}

bool IsReady(State state) { return state == State::SplitReady || state == State::MergeReady; }

bool IsBrush(State state) { return state == State::BrushIdle || state == State::BrushSelected; }

/// The geometry in main memory, read back from the graphics card if need be; with `plain` four words a vertex. A mesh
/// that is stored keeps no copy.
MeshGeometry CopyGeometry(SurfaceMesh& mesh, bool plain)
{
    // Reading back is skipped when main memory already holds everything, so `plain` has an effect
    // only when data is really fetched.
    if (!mesh.HasWholeCpuData())
        mesh.ReadBackFromGpu(plain);
    MeshGeometry copy = mesh.GetGeometry();
    // This must follow the copy above, as it gives up the data the copy is made from. A modified
    // mesh keeps its data.
    if (!mesh.IsModified())
        mesh.FreeCpuData();
    return copy;
}

std::shared_ptr<SurfaceMesh> MakeResult(MeshGeometry geometry, const std::string& name)
{
    auto mesh = std::make_shared<SurfaceMesh>(std::move(geometry), name);
    // Called from worker tasks, so the picking structure is built there and the frame thread
    // receives a mesh that is ready to be pointed at.
    mesh->BuildCollisionMesh();
    return mesh;
}
} // namespace

/// The current project with its meshes, or nothing.
struct MeshCorrectorToolLogic::Target
{
    VoxelProject* project = nullptr;
    // A target is copied into tasks and their continuations, and this shared pointer keeps the set
    // alive until the last of them has ended.
    std::shared_ptr<MeshSet> set;
    MeshManager* manager = nullptr;

    // The project needs no test of its own: `GetTarget` fills in all three members or none.
    explicit operator bool() const { return set && manager; }
};

MeshCorrectorToolLogic::MeshCorrectorToolLogic(Tool* tool) : ToolComponent(tool) { m_tool->SetLabelVariant(0); }

MeshCorrectorToolLogic::~MeshCorrectorToolLogic() = default;

void MeshCorrectorToolLogic::Init(const pugi::xml_node&)
{
    // The icons come before the early return, so they are loaded even for a tool without a radial
    // menu.
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    radial->SetItem(Radial::Left, m_icons[DeleteIcon], "Delete Mode", [this] { EnterDeleteMode(); });
    radial->SetItem(Radial::Right, m_icons[MergeIcon], "Merge Mode", [this] { EnterMergeMode(); });
    radial->SetItem(Radial::Down, m_icons[BrushIcon], "Erase Mode", [this] { EnterBrushMode(); });
}

MeshCorrectorToolLogic::Target MeshCorrectorToolLogic::GetTarget() const
{
    return GetTarget(GetCore().GetCurrentProject());
}

// Taking the project as an argument lets a cancel reach the previous project, whose meshes the
// selection still holds after a switch.
MeshCorrectorToolLogic::Target MeshCorrectorToolLogic::GetTarget(VoxelProject* project) const
{
    if (!project || !project->GetMeshSetPtr() || !project->GetMeshManager())
        return {};
    return {project, project->GetMeshSetPtr(), project->GetMeshManager()};
}

MeshCorrectorToolScene* MeshCorrectorToolLogic::GetScene() const
{
    return m_tool->GetComponent<MeshCorrectorToolScene>();
}

bool MeshCorrectorToolLogic::IsPointingAtMenu() const
{
    return MeshTools::IsPointingAtMenus(GetCore(), m_tool->GetController());
}

MeshCorrectorToolLogic::MeshPtr MeshCorrectorToolLogic::GetHovered(const Target& target) const
{
    return target.manager->GetHoveredMesh(m_tool->IsRightHand());
}

// Buttons

bool MeshCorrectorToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // Presses matter only while a mesh is being brushed. All other steps act on the release, and
    // returning false leaves the press unhandled.
    if (!GetTarget() || m_state != State::BrushSelected)
        return false;
    // Holding the grip turns the brush from erasing to restoring; its release turns it back. Grip
    // and trigger are independent, so the direction can change in the middle of a stroke.
    if (button == Controller::Grip)
        m_eraseMode = false;
    else if (button == Controller::Trigger)
        m_isPainting = true;
    else
        return false;
    return true;
}

bool MeshCorrectorToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    const Target target = GetTarget();
    if (!target)
        return false;
    if (controller)
        controller->SetHapticPulse(k_pulse);

    if (button == Controller::Trigger)
    {
        // A trigger release counts as handled in every state, even when the step ignores it.
        OnTriggerReleased(target);
        return true;
    }
    if (button == Controller::Grip && m_state == State::BrushSelected)
    {
        m_eraseMode = true;
        // Letting go of the grip also ends the stroke. With the trigger still held, painting
        // resumes only after a new press, so a restoring stroke does not turn into an erasing one.
        m_isPainting = false;
        return true;
    }
    return false;
}

void MeshCorrectorToolLogic::OnTriggerReleased(const Target& target)
{
    const MeshPtr hovered = GetHovered(target);
    // Split and merge start only when the manager has no pending work. Otherwise the release is
    // ignored, the selection stays, and the user can pull the trigger again.
    const bool idle = !target.manager->HasPendingTasks();
    // A step that has lost its selection, as to another project's reset, starts again.
    if (m_selection.empty() && m_state == State::SplitSelected)
        m_state = State::SplitIdle;
    else if (m_selection.empty() && (m_state == State::MergeFirstSelected || m_state == State::BrushSelected))
        m_state = m_state == State::BrushSelected ? State::BrushIdle : State::MergeIdle;
    // The recovery above guarantees that the split, merge and brush steps which read the selection
    // find at least one mesh in it.
    switch (m_state)
    {
    case State::SplitIdle:
        if (hovered)
        {
            m_selection.push_back(hovered);
            m_state = State::SplitSelected;
        }
        break;
    case State::SplitSelected:
        if (idle)
            StartSplit(target);
        break;
    case State::MergeIdle:
        if (hovered)
        {
            m_selection.push_back(hovered);
            m_state = State::MergeFirstSelected;
        }
        break;
    case State::MergeFirstSelected:
        // Comparing names keeps a mesh from being merged with itself when the laser still rests on
        // the first choice.
        if (idle && hovered && hovered->GetName() != m_selection[0]->GetName())
            StartMerge(target, hovered);
        break;
    case State::DeleteIdle:
        if (hovered)
        {
            m_selection.push_back(hovered);
            m_state = State::DeleteSelected;
            ShowAcceptDiscardPrompt();
        }
        break;
    case State::BrushIdle:
        if (hovered)
        {
            // The release that picks the mesh does not paint; the next trigger press starts the
            // first stroke.
            m_state = State::BrushSelected;
            m_selection.push_back(hovered);
        }
        break;
    case State::BrushSelected:
        m_isPainting = false;
        break;
    default:
        break;
    }
}

// Split and merge

std::string MeshCorrectorToolLogic::ChooseResultName(const Target& target, const std::string& source,
                                                     const char* suffix) const
{
    // A name counts as taken if the set finds a mesh by it or merely lists it, so both sources are
    // asked.
    const std::vector<std::string> announced = target.set->GetMeshes();
    return MeshSplit::ChooseResultName(source, suffix, [&](const std::string& name) {
        return target.set->FindMesh(name) || std::ranges::find(announced, name) != announced.end();
    });
}

void MeshCorrectorToolLogic::StartSplit(const Target& target)
{
    // Set before the task is pushed, so that further trigger releases fall through to the default
    // case and cannot start a second split.
    m_state = State::Busy;
    // The task carries this number. If a reset raises the counter from 4 to 5 meanwhile, the
    // continuation of operation 4 sees the difference and drops its halves.
    const int operation = ++m_operation;
    const MeshPtr source = m_selection.back();

    // The plane of the hand, in the source's own coordinates; the normal is the controller's up axis.
    const glm::mat4 pose = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    const glm::mat4 toMesh = glm::inverse(target.set->GetMeshWorldTransform(source));
    // The hand's position has w = 1 and is moved by the mesh's translation; the axis gets w = 0
    // and is only turned and scaled. For a mesh moved by (1, 0, 0) and an unrotated hand at (3, 0,
    // 0), the plane passes through (2, 0, 0) with the normal (0, 1, 0).
    m_splitPlane = {toMesh * pose[3], toMesh * glm::vec4(glm::vec3(pose[1]), 0)};

    const std::string positive = ChooseResultName(target, source->GetName(), MeshSplit::k_positiveSuffix);
    const std::string negative = ChooseResultName(target, source->GetName(), MeshSplit::k_negativeSuffix);
    // The copy is made here on the frame thread, so the worker reads data of its own and not the
    // live mesh.
    auto geometry = std::make_shared<const MeshGeometry>(CopyGeometry(*source, false));
    // Raised before the task is queued and lowered first thing in the continuation, so the work
    // counts as pending for its whole life.
    target.manager->AddPendingTasks(1);
    target.manager->PushTask(
        [this, target, operation, geometry, plane = m_splitPlane, positive, negative](TaskManager::Continuation& done) {
            MeshSplit::Halves halves = MeshSplit::SplitMeshByPlane(*geometry, plane);
            // When the plane misses the mesh, one half comes out empty. Then no results are made,
            // and the continuation returns to `SplitSelected` with the mesh still chosen, so the
            // hand can be placed anew.
            const bool cuts =
                halves.positive.GetIndexCount() >= k_minIndices && halves.negative.GetIndexCount() >= k_minIndices;
            std::vector<MeshPtr> results;
            if (cuts)
                results = {MakeResult(std::move(halves.positive), positive),
                           MakeResult(std::move(halves.negative), negative)};
            done = [this, alive = std::weak_ptr(m_lifetime), target, operation, results] {
                // Lowered ahead of the checks below: a dropped result must lower the count too, or
                // the manager would stay busy and block every later accept.
                target.manager->AddPendingTasks(-1);
                Print(LogInfo, "mesh splitting tasks done.");
                // The lifetime is tested first because the other conditions read members of the
                // tool.
                if (alive.expired() || operation != m_operation || m_state != State::Busy || m_selection.empty())
                    return;
                if (results.empty())
                {
                    m_state = State::SplitSelected;
                    return;
                }
                const MeshPtr& source = m_selection.back();
                // The source is only hidden, not removed. A discard shows it again through
                // `ClearSelection`.
                source->SetVisible(false);
                // The halves are cut in the source's own coordinates, so they lie where it does.
                for (const MeshPtr& result : results)
                {
                    PlaceResult(*result, source->GetTransform());
                    AddResult(target, result, source);
                }
                // The state changes before the prompt appears, since both of its answers act on
                // the current state.
                m_state = State::SplitReady;
                ShowAcceptDiscardPrompt();
            };
        });
    Print(LogInfo, "2 mesh splitting tasks have been pushed to queue.");
}

void MeshCorrectorToolLogic::StartMerge(const Target& target, const MeshPtr& second)
{
    m_selection.push_back(second);
    m_state = State::Busy;
    const int operation = ++m_operation;
    // The reference is taken after `push_back`, which may move the vector's elements to new
    // storage.
    const MeshPtr& first = m_selection[0];
    const std::string name = ChooseResultName(target, first->GetName(), MeshSplit::k_mergedSuffix);

    // The merge keeps the first operand's vertices first; a short-indexed first mesh goes second. The result lies
    // where the mesh whose vertices lead does, and the other's are moved into that mesh's own coordinates.
    const auto [lead, other] = first->HasShortIndices() ? std::pair(second, first) : std::pair(first, second);
    // With the lead at (1, 0, 0) and the other at (4, 0, 0), both unrotated, `toLead` moves by (3,
    // 0, 0). A vertex at the other's origin lands at (3, 0, 0), and the lead's transform then
    // brings it back to (4, 0, 0).
    const glm::mat4 transform = lead->GetTransform(), toLead = glm::inverse(transform) * other->GetTransform();
    auto operands =
        std::make_shared<std::pair<MeshGeometry, MeshGeometry>>(CopyGeometry(*lead, true), CopyGeometry(*other, true));
    target.manager->AddPendingTasks(1);
    target.manager->PushTask(
        [this, target, operation, operands, toLead, transform, name](TaskManager::Continuation& done) {
            // This changes the task's own copy; the second mesh in the project stays as it is, so
            // a discard has nothing to undo there.
            operands->second.Transform(toLead);
            const MeshPtr merged = MakeResult(MeshSplit::MergeMeshes(operands->first, operands->second), name);
            done = [this, alive = std::weak_ptr(m_lifetime), target, operation, merged, transform] {
                target.manager->AddPendingTasks(-1);
                // Accepting a merge reads both operands from the selection, hence the test for two
                // meshes.
                if (alive.expired() || operation != m_operation || m_state != State::Busy || m_selection.size() < 2)
                    return;
                PlaceResult(*merged, transform);
                AddResult(target, merged, nullptr);
                m_state = State::MergeReady;
                ShowAcceptDiscardPrompt();
            };
        });
    Print(LogInfo, "1 mesh merging task has been pushed to queue.");
}

/// Shown and shared now, and stored once accepted.
void MeshCorrectorToolLogic::PlaceResult(SurfaceMesh& result, const glm::mat4& transform)
{
    // Remembered for `AcceptResults`, which stores it only after the geometry has been saved. Both
    // halves of a split share one transform, so a single value is enough.
    m_resultTransform = transform;
    result.SetTransform(transform);
    if (transform != glm::mat4(1))
        GetCore().GetMultiplayerClient()->UpdateMeshTransforms(result.GetName(), transform);
}

void MeshCorrectorToolLogic::AddResult(const Target& target, const MeshPtr& result, const MeshPtr& materialSource)
{
    // Halves take over the look of their source; a merge passes null and copies no material.
    if (materialSource)
        result->CopyMaterialFrom(materialSource);
    m_results.push_back(result);
    // Counted per result, so a split adds two. While anything is pending, `AcceptOperation`
    // returns early and a shown result cannot be discarded either.
    target.manager->AddPendingTasks(1);
    // The counter gives each result its own number until `ResetTool` starts again from zero.
    target.manager->AddCreatedMesh(target.set, result, m_meshCounter++);
}

// Accepting

void MeshCorrectorToolLogic::AcceptOperation()
{
    const Target target = GetTarget();
    // Accepting while work is pending does nothing and leaves the step as it is.
    if (!target || target.manager->HasPendingTasks())
        return;
    // The prompt's "Accept" and the menu's "Save Changes" both arrive here, so the state alone
    // tells which edit is meant. In idle and busy states there is nothing to accept.
    switch (m_state)
    {
    case State::SplitReady:
    case State::MergeReady:
        AcceptResults(target);
        break;
    case State::DeleteSelected:
        AcceptDelete(target);
        break;
    case State::BrushSelected:
        AcceptBrush(target);
        break;
    default:
        break;
    }
}

void MeshCorrectorToolLogic::AcceptResults(const Target& target)
{
    // The results are stored first; the sources go only once all of them are, so that a failure loses nothing.
    const Mode mode = m_state == State::SplitReady ? Mode::Split : Mode::Merge;
    const std::vector<MeshPtr> sources = mode == Mode::Split ? std::vector<MeshPtr>{m_selection.back()}
                                                             : std::vector<MeshPtr>{m_selection[0], m_selection[1]};
    // The callback gets copies of sources, results and transform, because the members may be
    // cleared or refilled before the save has finished.
    const std::vector<MeshPtr> results = m_results;
    const glm::mat4 transform = m_resultTransform;
    m_state = State::Busy;
    const int operation = ++m_operation;
    target.manager->AddPendingTasks(1);
    target.manager->SaveEditedMeshesAsync(target.set, [this, alive = std::weak_ptr(m_lifetime), target, operation, mode,
                                                       sources, results, transform](bool saved) {
        target.manager->AddPendingTasks(-1);
        if (alive.expired() || operation != m_operation)
            return;
        if (!saved)
        {
            // Going back to the ready state, with results and sources untouched, lets the user
            // accept again or discard.
            m_state = mode == Mode::Split ? State::SplitReady : State::MergeReady;
            GetCore().GetHUD()->ShowMessage(k_saveFailure, k_failureMilliseconds);
            return;
        }
        std::vector<std::string> resultNames;
        for (const MeshPtr& result : results)
        {
            resultNames.push_back(result->GetName());
            // An identity transform is not stored, just as `PlaceResult` does not send one.
            if (transform != glm::mat4(1))
                target.set->MoveMesh(*result, transform);
        }
        for (const MeshPtr& source : sources)
            RemoveSource(target, *source, mode == Mode::Split ? resultNames : std::vector<std::string>());
        // Only the tool's own references go. `DropResults` would also clear the set's modified
        // meshes, which is meant for results that are not kept.
        m_results.clear();
        // The state is still `Busy` here, so this removes highlights without resetting any edit.
        ClearSelection(target);
        m_state = mode == Mode::Split ? State::SplitIdle : State::MergeIdle;
        InstallMenu(mode);
    });
}

void MeshCorrectorToolLogic::RemoveSource(const Target& target, SurfaceMesh& source,
                                          const std::vector<std::string>& materialTargets)
{
    const std::string name = source.GetName();
    if (source.HasTexture() && !materialTargets.empty())
    {
        // The materials are copied by the source's name, so this has to come before the source's
        // records are deleted below. Only a split names targets; merge and delete pass an empty
        // list.
        target.manager->CopyMeshMaterials(name, materialTargets);
        Print(LogInfo, "New materials saved.");
    }
    target.manager->DeleteMeshRecords(name);
    target.set->RemoveMesh(name);
}

void MeshCorrectorToolLogic::AcceptDelete(const Target& target)
{
    RemoveSource(target, *m_selection.back(), {});
    // Until this call the selection still owns the mesh, which keeps the reference passed to
    // `RemoveSource` valid.
    ClearSelection(target);
    m_state = State::DeleteIdle;
    InstallMenu(Mode::Delete);
}

void MeshCorrectorToolLogic::AcceptBrush(const Target& target)
{
    const MeshPtr mesh = m_selection[0];
    // With 1000 vertices and 200 painted, 800 are kept. With none painted, `kept` equals `total`,
    // and the step ends without storing anything.
    const int total = mesh->GetVertexCount(), kept = total - mesh->GetPaintedVertexCount();
    if (kept == total)
    {
        ClearSelection(target);
        m_state = State::BrushIdle;
        return;
    }
    // `Busy` is not a brush state, so the `ClearSelection` that follows leaves the painted marks
    // alone. In the opposite order it would reset the edit that is about to be saved.
    m_state = State::Busy;
    ClearSelection(target);
    if (kept == 0)
    {
        m_state = State::BrushIdle;
        InstallMenu(Mode::Brush);
        return;
    }

    // Stored and given its new picking structure on a worker; the mesh itself changes only on the frame thread.
    const int operation = ++m_operation;
    mesh->ReadBackFromGpu();
    auto geometry = std::make_shared<MeshGeometry>(mesh->TakeCpuData());
    target.manager->AddPendingTasks(1);
    target.manager->PushTask([this, target, operation, mesh, geometry](TaskManager::Continuation& done) {
        // Removing comes first, so that the stored geometry and the picking structure are both
        // built from the same reduced vertices.
        geometry->RemovePaintedVertices();
        const bool saved = target.manager->SaveMeshGeometry(mesh->GetName(), *geometry);
        auto picking = std::make_shared<std::unique_ptr<ZR::CollisionMesh>>(SurfaceMesh::MakeCollisionMesh(*geometry));
        done = [this, alive = std::weak_ptr(m_lifetime), target, operation, mesh, geometry, saved, picking] {
            target.manager->AddPendingTasks(-1);
            // The mesh is brought in line with what was stored before the tool's lifetime is
            // checked: it belongs to the project, and the save holds even if the tool has gone.
            // Nothing up to that check touches `this`.
            if (saved)
            {
                mesh->ReplaceGeometry(std::move(*geometry), std::move(*picking));
                mesh->Upload(true);
            }
            if (alive.expired())
                return;
            // A failed save is reported even when the operation has been superseded; only the
            // state and the menu are left alone in that case.
            if (!saved)
                GetCore().GetHUD()->ShowMessage(k_saveFailure, k_failureMilliseconds);
            if (operation != m_operation)
                return;
            m_state = State::BrushIdle;
            InstallMenu(Mode::Brush);
        };
    });
}

// Leaving a step

void MeshCorrectorToolLogic::ClearSelection(const Target& target)
{
    // Read from the state at the time of the call, so callers choose between resetting and keeping
    // a brush edit by setting the state before or after this call.
    const bool restore = IsBrush(m_state);
    for (const MeshPtr& mesh : m_selection)
    {
        mesh->SetHighlighted(false);
        // Brings back the source that a split had hidden.
        mesh->SetVisible(true);
        if (restore)
            target.set->ResetEdit(mesh);
    }
    m_selection.clear();
}

void MeshCorrectorToolLogic::DropResults(const Target& target)
{
    target.set->ClearModifiedMeshes();
    m_results.clear();
}

bool MeshCorrectorToolLogic::LeaveStep(const Target& target, Mode mode)
{
    // Indexed by `Mode`, in the order split, merge, delete, brush.
    static constexpr State k_idle[] = {State::SplitIdle, State::MergeIdle, State::DeleteIdle, State::BrushIdle};
    // Indexed by `MeshCorrectorState`, so a new or moved state needs a change here. Its order
    // gives four entries for split, with `Busy` among them, then three for merge, two for delete
    // and two for brush; `MergeReady`, at index 6, maps to merge.
    static constexpr Mode k_modeOf[] = {Mode::Split, Mode::Split,  Mode::Split,  Mode::Split, Mode::Merge, Mode::Merge,
                                        Mode::Merge, Mode::Delete, Mode::Delete, Mode::Brush, Mode::Brush};
    if (m_state == State::Busy)
        return mode == Mode::Delete || mode == Mode::Brush;
    // Choosing the mode that is already active keeps the step and its selection; the caller merely
    // installs the menu again.
    if (k_modeOf[int(m_state)] == mode)
        return true;
    if (IsReady(m_state))
    {
        // Results still being added cannot be dropped yet, so the mode change is refused and the
        // old menu stays.
        if (target.manager->HasPendingTasks())
            return false;
        m_state = k_idle[int(mode)];
        DropResults(target);
        ClearSelection(target);
        return true;
    }
    // Cleared while the old state still stands: leaving `BrushSelected` must count as a brush
    // state for the painted vertices to be restored.
    ClearSelection(target);
    m_state = k_idle[int(mode)];
    return true;
}

void MeshCorrectorToolLogic::EnterMode(Mode mode)
{
    const Target target = GetTarget();
    if (target && LeaveStep(target, mode))
        InstallMenu(mode);
}

void MeshCorrectorToolLogic::EnterSplitMode() { EnterMode(Mode::Split); }

void MeshCorrectorToolLogic::EnterMergeMode() { EnterMode(Mode::Merge); }

void MeshCorrectorToolLogic::EnterDeleteMode() { EnterMode(Mode::Delete); }

void MeshCorrectorToolLogic::EnterBrushMode() { EnterMode(Mode::Brush); }

void MeshCorrectorToolLogic::InstallMenu(Mode mode)
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    const auto split = [this] { EnterSplitMode(); };
    const auto merge = [this] { EnterMergeMode(); };
    const auto erase = [this] { EnterDeleteMode(); };
    const auto brush = [this] { EnterBrushMode(); };
    const auto reset = [this] { ResetOperation(); };
    // Left and right offer other modes, and down leads to the brush. In brush mode down saves
    // instead, so that mode is left through left or right.
    switch (mode)
    {
    case Mode::Split:
        radial->SetItem(Radial::Left, m_icons[DeleteIcon], "Delete Mode", erase);
        radial->SetItem(Radial::Right, m_icons[MergeIcon], "Merge Mode", merge);
        break;
    case Mode::Merge:
        radial->SetItem(Radial::Left, m_icons[SplitIcon], "Split Mode", split);
        radial->SetItem(Radial::Right, m_icons[DeleteIcon], "Delete Mode", erase);
        break;
    case Mode::Delete:
    case Mode::Brush:
        radial->SetItem(Radial::Left, m_icons[MergeIcon], "Merge Mode", merge);
        radial->SetItem(Radial::Right, m_icons[SplitIcon], "Split Mode", split);
        break;
    }
    if (mode == Mode::Brush)
        radial->SetItem(Radial::Down, m_icons[AcceptIcon], "Save Changes", [this] { AcceptOperation(); });
    else
        radial->SetItem(Radial::Down, m_icons[BrushIcon], "Brush Mode", brush);
    // Delete mode keeps the item above as the mode before it left it.
    if (mode != Mode::Delete)
        radial->SetItem(Radial::Up, m_icons[ResetIcon], "Reset", reset);
}

void MeshCorrectorToolLogic::ResetOperation()
{
    if (const Target target = GetTarget())
        DropOperation(target, true);
}

void MeshCorrectorToolLogic::DropOperation(const Target& target, bool isReset)
{
    switch (m_state)
    {
    case State::SplitSelected:
        m_state = State::SplitIdle;
        ClearSelection(target);
        break;
    case State::SplitReady:
    case State::MergeReady:
        // As in `LeaveStep`, results that are still arriving keep the step where it is.
        if (target.manager->HasPendingTasks())
            break;
        {
            const Mode mode = m_state == State::SplitReady ? Mode::Split : Mode::Merge;
            m_state = mode == Mode::Split ? State::SplitIdle : State::MergeIdle;
            DropResults(target);
            ClearSelection(target);
            if (isReset)
                InstallMenu(mode);
        }
        break;
    case State::MergeFirstSelected:
        ClearSelection(target);
        m_state = State::MergeIdle;
        break;
    case State::DeleteSelected:
        if (!isReset)
            break;
        ClearSelection(target);
        m_state = State::DeleteIdle;
        InstallMenu(Mode::Delete);
        break;
    case State::BrushSelected:
        // Still a brush state, so the erased vertices come back.
        m_state = State::BrushIdle;
        ClearSelection(target);
        if (isReset)
            InstallMenu(Mode::Brush);
        break;
    default:
        break;
    }
}

void MeshCorrectorToolLogic::ShowAcceptDiscardPrompt()
{
    ConfirmationPrompt* prompt = GetCore().GetConfirmationPrompt();
    if (!prompt)
        return;
    // Neither callback remembers which edit it was set up for; each acts on whatever state the
    // tool is in when the user answers.
    prompt->SetOption1Callback([this] { AcceptOperation(); });
    prompt->SetOption2Callback([this] { ResetOperation(); });
    prompt->SetOption1Text("Accept");
    prompt->SetOption2Text("Discard");
    prompt->Show(false);
}

void MeshCorrectorToolLogic::CancelForProjectSwitch()
{
    // Work under way ends on the frame thread; the cancel waits for it in `Update`.
    if (m_state == State::Busy)
    {
        // `Update` repeats the call once the tool is no longer busy and the current project has
        // nothing pending.
        m_isCancelOwed = true;
        return;
    }
    m_isCancelOwed = false;
    // The selection was made in the project just left, so its set has to undo the edit. The
    // current project serves only when the previous one has no meshes to offer.
    Target target = GetTarget(GetCore().GetPreviousProject());
    if (!target)
        target = GetTarget();
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_pulse);
    if (target)
        DropOperation(target, false);
}

void MeshCorrectorToolLogic::ResetTool()
{
    // Makes the continuations of running work outdated, so they cannot bring back a state or
    // results after the reset.
    ++m_operation;
    m_state = State::SplitIdle;
    // The state is already a split state, so this passes `LeaveStep` unchanged and only installs
    // the split menu.
    EnterSplitMode();
    m_tool->SetLabelVariant(0);
    m_meshCounter = 0;
    m_selection.clear();
    m_results.clear();
    m_isCancelOwed = false;
}

void MeshCorrectorToolLogic::OnPutAway()
{
    // Put back to the defaults, so a trigger or grip held while the tool is put away has no effect
    // when it is taken out again.
    m_isPainting = false;
    m_eraseMode = true;
}

bool MeshCorrectorToolLogic::IsDisabled() const { return MeshTools::HasNoMeshes(GetCore().GetCurrentProject()); }

// Each frame

void MeshCorrectorToolLogic::Update(float)
{
    const Target target = GetTarget();
    // The results of the work that it waited for are still arriving until nothing is pending.
    if (m_isCancelOwed && m_state != State::Busy && !(target && target.manager->HasPendingTasks()))
        CancelForProjectSwitch();
    // Tested only after the owed cancel, which can act on the previous project even when the
    // current one has no meshes.
    if (!target)
        return;

    if (IsHovering(m_state))
        UpdateHover(target);
    // Pointing at a menu ends restoring even with the grip held; only a new grip press turns it on
    // again.
    if (m_state == State::BrushSelected && IsPointingAtMenu())
        m_eraseMode = true;
    Highlight();
    if (m_state == State::SplitSelected || m_state == State::BrushSelected)
        DrawPlaneOrBrush(m_state == State::SplitSelected);
    // The scene's flag follows the manager's pending work, not whether a mesh is selected.
    if (MeshCorrectorToolScene* scene = GetScene())
        scene->SetSelected(target.manager->HasPendingTasks());
}

void MeshCorrectorToolLogic::Highlight()
{
    if (m_selection.empty())
        return;
    switch (m_state)
    {
    case State::MergeReady:
        // The second operand is highlighted here, and the fall-through adds the first.
        if (m_selection.size() > 1)
            m_selection[1]->SetHighlighted(true);
        [[fallthrough]];
    case State::SplitSelected:
    case State::SplitReady:
    case State::MergeFirstSelected:
    case State::DeleteSelected:
    case State::BrushSelected:
        m_selection[0]->SetHighlighted(true);
        break;
    default:
        break;
    }
}

void MeshCorrectorToolLogic::UpdateHover(const Target& target)
{
    // The aim is given the colour of the current mode and the hit is stored per hand, which is how
    // `GetHovered` later finds the mesh for a trigger release.
    if (const auto hit = MeshTools::Aim(*m_tool, *target.set, GetLaserColor(m_state), false))
        target.manager->SetHoveredMesh(hit->mesh, m_tool->IsRightHand());
}

void MeshCorrectorToolLogic::DrawPlaneOrBrush(bool plane)
{
    const ControllerPtr& controller = m_tool->GetController();
    const MeshCorrectorToolScene* scene = GetScene();
    if (!controller || !scene)
        return;
    Core& core = GetCore();
    GeometryRenderer& geometry = *core.GetGeometryRenderer();
    const glm::vec3 tip = GetControllerTipWorldPosition(controller);
    const float radius = scene->GetBrushRadius();
    if (plane)
    {
        const glm::vec3 up = Hands::GetWorldPose(core, *controller)[1];
        geometry.AddVertex(tip, radius, k_discColor);
        // Two ends 0.001 apart along the hand's up axis turn the cylinder into a thin disc.
        // Normalising keeps that thickness when the pose is scaled. The radius is only what is
        // drawn; it is not passed to the split.
        geometry.AddVertex(tip + k_discThickness * glm::normalize(up), radius, k_discColor);
        geometry.CommitCylinders();
        return;
    }

    if (m_isPainting)
    {
        // The stroke is given to the whole set, while this mark is put on the selected mesh alone.
        m_selection[0]->SetEditPending(true);
        // The sign of the radius carries the direction: a radius of 0.05 is sent as 0.05 to erase
        // and as -0.05 to restore.
        core.GetCurrentProject()->GetMeshSetPtr()->SetEditStroke({tip, m_eraseMode ? radius : -radius});
    }
    // The integer division turns (10, 120, 10) into (3, 40, 3) while restoring.
    geometry.AddVertexIntColor(tip, radius, k_brushColor / (m_eraseMode ? 1 : k_restoreDimming));
    geometry.CommitSpheres();
}
