/*
 * Lets the hand drag the selected mesh of the main project or, if that has none selected, of the
 * attached one. StartGrab records the controller's pose and the mesh's combined transform, Update
 * works out the new transform from that start and applies it, and EndGrab closes the drag.
 * m_target tells whether a drag is on: Update does nothing while it is None, so StartGrab has to
 * come first.
 */
#include "toolchain/tools/meshselector/meshmover.h"

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "keyframes/currentkeyframe.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/meshselector/rules/meshdrag.h"

namespace
{
/// One tick for each 5 cm that the hand moves while it drags.
constexpr float k_hapticStride = 0.05f;
constexpr float k_hapticPulse = 0.5f;

const bool k_registered = ToolchainRegistry::Register<MeshMover>("MeshMover");

std::shared_ptr<SurfaceMesh> GetSelected(const VoxelProject* project)
{
    const MeshManager* manager = project ? project->GetMeshManager() : nullptr;
    // A mesh returned from here also proves that the project has a mesh set, which
    // GetCombinedTransform and ApplyDrag use without a check of their own.
    return manager && project->GetMeshSetPtr() ? manager->GetSelectedMesh() : nullptr;
}

/// The set's transform times the mesh's own.
glm::mat4 GetCombinedTransform(const VoxelProject& project)
{
    // Call it only for a project with a selected mesh, as FindProject returns. The set's transform
    // stands on the left, so the mesh's own is applied first.
    return project.GetMeshSetPtr()->GetTransform() * GetSelected(&project)->GetTransform();
}
} // namespace

VoxelProject* MeshMover::FindProject(Target target) const
{
    Core& core = GetCore();
    VoxelProject* project =
        target == Target::Attached ? core.GetAttachedProject() : BaseProject::ToVoxelProject(core.GetProject());
    // Null stands both for no such project and for one without a selected mesh, so callers need
    // only this one test.
    return GetSelected(project) ? project : nullptr;
}

/// The controller's pose in the project's coordinates. Without an attached project, in the loaded one's.
glm::mat4 MeshMover::GetPose(const ControllerPtr& controller, Target target) const
{
    Core& core = GetCore();
    const VoxelProject* loaded = BaseProject::ToVoxelProject(core.GetProject());
    const VoxelProject* attached = core.GetAttachedProject();
    const VoxelProject* project = target == Target::Attached && attached ? attached : loaded;
    const glm::mat4 world = Hands::GetWorldPose(core, *controller);
    const ITransformation& placement = *project->GetTransformation();
    // The fourth column of the pose is its position and the 3x3 part its rotation. They are handed
    // over apart because only the position goes through WorldToLocal.
    return MeshDrag::GetProjectPose(placement.WorldToLocal(world[3]), glm::mat3(world),
                                    glm::mat3(placement.GetRotation()));
}

void MeshMover::StartGrab(const ControllerPtr& controller)
{
    Core& core = GetCore();
    if (!controller || !core.GetProject())
        return;
    // Both poses are taken whichever project is dragged, because ComputeDrag works out both
    // results.
    m_main.pose = GetPose(controller, Target::Main);
    m_attached.pose = GetPose(controller, Target::Attached);
    // The main project comes first if both have a selected mesh. If neither has one, no drag is
    // started here.
    if (const VoxelProject* main = FindProject(Target::Main))
    {
        s_grabStartMain = GetCombinedTransform(*main);
        m_target = Target::Main;
    }
    else if (const VoxelProject* attached = FindProject(Target::Attached))
    {
        s_grabStartAttached = GetCombinedTransform(*attached);
        m_target = Target::Attached;
    }
    // Only a narration that is playing is paused, and the end of the grab does not start it again.
    if (NarrationPlayer* narration = core.GetNarrationPlayer();
        narration && narration->GetState() == NarrationPlayer::Playing)
        narration->PausePlaying();
}

void MeshMover::EndGrab(const ControllerPtr&)
{
    if (!GetCore().GetProject())
        return;
    // Takes the mesh's place at release as the new start, with the same preference for the main
    // project as StartGrab.
    if (const VoxelProject* main = FindProject(Target::Main))
        s_grabStartMain = GetCombinedTransform(*main);
    else if (const VoxelProject* attached = FindProject(Target::Attached))
        s_grabStartAttached = GetCombinedTransform(*attached);
    m_target = Target::None;
    // Called when the drag ends, not for each frame of it, so the key frame gets the final place.
    UpdateWorldStateKeyFrame(GetCore());
}

void MeshMover::OnPutAway()
{
    // Ends a drag still open when the tool goes away. The controller may be gone by then, but
    // EndGrab does not use it.
    if (m_target != Target::None)
        EndGrab(m_tool->GetController());
}

void MeshMover::ComputeDrag(const ControllerPtr& controller)
{
    const glm::vec3 position = Hands::GetWorldPose(GetCore(), *controller)[3];
    // Measured in a straight line from the place of the last pulse: a jump of 12 cm within one
    // frame gives one pulse, and the count begins again from there.
    if (glm::distance(position, m_lastHapticPosition) > k_hapticStride)
    {
        m_lastHapticPosition = position;
        controller->SetHapticPulse(k_hapticPulse);
    }
    // Each result is worked out from the start of the grab, not from the previous frame, so
    // rounding errors do not add up over a long drag.
    m_main.result = MeshDrag::Drag(GetPose(controller, Target::Main), m_main.pose, s_grabStartMain);
    m_attached.result = MeshDrag::Drag(GetPose(controller, Target::Attached), m_attached.pose, s_grabStartAttached);
}

/// Moves the selected mesh there, stores its transform and tells the session.
void MeshMover::ApplyDrag(Target target, const glm::mat4& result) const
{
    // The target must have a selected mesh; Update makes sure of it just before the call.
    VoxelProject& project = *FindProject(target);
    MeshSet& set = *project.GetMeshSetPtr();
    const std::shared_ptr<SurfaceMesh> mesh = GetSelected(&project);
    // The result is a combined transform, while the mesh stores only its own part, so the set's
    // transform is passed along to separate the two.
    const glm::mat4 transform = MeshDrag::ToMeshTransform(set.GetTransform(), result);
    set.MoveMesh(*mesh, transform);
    set.SetTransformChanged(true);
}

void MeshMover::Update(float)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller || !GetCore().GetProject() || m_target == Target::None)
        return;
    // Fills both results, so it has to run before either is applied.
    ComputeDrag(controller);
    if (FindProject(Target::Main))
        ApplyDrag(Target::Main, m_main.result);
    else if (FindProject(Target::Attached))
        ApplyDrag(Target::Attached, m_attached.result);
    // A release that another component took, or that was lost, still ends the drag.
    if (!Hands::IsPressed(*controller, Controller::Trigger))
        EndGrab(controller);
}
