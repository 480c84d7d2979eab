/*
 * Lets a hand grab the loaded volume, the attached one or their surfaces and move them. A press
 * picks the targets, and Rebase records the hand's pose and a Hold per project; each Update then
 * applies the whole motion since that record to the recorded matrices, so errors do not add up
 * from frame to frame. Two hands that share a target act as partners: the right one moves the data
 * for both, and a grab or release by one must rebase the other. In the point-set modes the trigger
 * places points instead of grabbing.
 */
#include "toolchain/tools/transformation/transformationtool.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/meshset/surfacemesh.h"
#include "keyframes/currentkeyframe.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/toolscene.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

using Radial = RadialMenuComponent;

namespace
{
const bool k_registered = ToolchainRegistry::Register<TransformationTool>("TransformationTool");

constexpr const char* k_iconFiles[] = {"RotateData.pvr", "Transformation_LaserPointer.pvr",
                                       "Transformation_ResetMesh.pvr", "Transformation_SurfaceOnly_ON.pvr",
                                       "Transformation_SurfaceOnly_OFF.pvr"};

constexpr float k_hapticStep = 0.05f;
constexpr float k_minHandDistance = 1e-4f;
/// Of the sphere about the tip that picks a mesh, in the mesh's coordinates.
constexpr float k_meshPickRadius = 0.05f;
constexpr glm::ivec4 k_boxColor(76, 157, 189, 100);
constexpr glm::ivec4 k_pickedBoxColor(222, 180, 87, 255);

// Testing in local coordinates makes a turned or scaled volume a plain box. The comparison is
// strict: with bounds 0 to 1, a tip at exactly 1 is outside.
bool Contains(const ITransformation& placement, const glm::vec3& worldPoint)
{
    const glm::vec3 point = placement.WorldToLocal(worldPoint);
    const auto [low, high] = placement.GetBounds();
    return glm::all(glm::lessThan(low, point)) && glm::all(glm::lessThan(point, high));
}

/// The project's transformation, before its meshes' transforms.
glm::mat4 GetSetToWorld(const VoxelProject& volume, const MeshSet& set)
{
    return volume.GetTransformation()->GetCorrectedTransform() * set.GetTransform();
}

bool IsNarrationPlaying(const Core& core)
{
    const NarrationPlayer* player = core.GetNarrationPlayer();
    return player && player->GetState() == NarrationPlayer::Playing;
}
} // namespace

TransformationTool::~TransformationTool() = default;

void TransformationTool::Init(const pugi::xml_node&)
{
    auto* menu = m_tool->GetComponent<Radial>();
    if (!menu)
        return;

    LoadIcons(m_icons, k_iconFiles);
    menu->SetItem(Radial::Up, m_icons[RotateDataIcon], "Rotate Data", [this] { ToggleSpin(); });
    menu->SetIcon(Radial::Down, m_icons[PointerIcon]);
    menu->SetCallback(Radial::Down, Radial::Activated, [this] { SetPointerOn(!m_pointerOn); });
    menu->SetItem(Radial::Left, m_icons[ResetSurfacesIcon], "Reset Surfaces", [this] { ResetSurfaces(); });
    menu->SetCallback(Radial::Right, Radial::Activated, [this] { ToggleSurfacesOnly(); });
    menu->SetLabel(Radial::Centre, "Cancel");
    SetPointerOn(false);
    ShowSurfacesOnlyItem(false);
}

// Null for a missing project and for one without a transformation, so callers may use
// GetTransformation() of a result unchecked. An index other than LoadedProject means the attached
// project.
VoxelProject* TransformationTool::GetVolume(size_t index) const
{
    auto* volume =
        index == LoadedProject ? BaseProject::ToVoxelProject(GetCore().GetProject()) : GetCore().GetAttachedProject();
    return volume && volume->GetTransformation() ? volume : nullptr;
}

// Entering a point mode ends a grab, since Update would otherwise go on dragging while the trigger
// places points.
void TransformationTool::SetPointMode(PointMode mode)
{
    m_pointMode = mode;
    m_pointDragActive = false;
    m_tool->SetLabelVariant(mode == PointMode::Manipulation ? 0 : 1);
    if (mode != PointMode::Manipulation)
        Release();
}

void TransformationTool::ResetForProject()
{
    s_pointPairs.Clear();
    SetPointMode(PointMode::Manipulation);
    ShowSurfacesOnlyItem(false);
}

// Grabbing

bool TransformationTool::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (!GetVolume(LoadedProject))
        return false;
    if (m_pointMode != PointMode::Manipulation)
    {
        if (button != Controller::Trigger)
            return false;
        PlacePoint();
        return true;
    }
    if (button != Controller::Trigger && button != Controller::Grip)
        return false;
    // The other grab button changes nothing while one holds.
    return m_held.any() || StartGrab(button);
}

// m_held is set first because GetPartner looks for an overlap with it. Each hand then keeps just
// the shared targets: a hand on both volumes that meets a hand on the loaded one leaves both with
// the loaded one, while hands on different volumes have no overlap and drag independently. Both
// are rebased in the same call so that two-handed motion starts from one moment and the data does
// not jump.
bool TransformationTool::StartGrab(Button button)
{
    m_grabButton = button;
    m_held = ChooseTargets();
    if (TransformationTool* partner = GetPartner())
    {
        // A hand on both volumes joins a hand on one.
        partner->m_held = m_held &= partner->m_held;
        partner->Rebase();
    }
    Rebase();
    // Only a trigger grab pauses the replay; after a grip grab it plays on, and Move then leaves a
    // moved volume's dirty flag alone.
    if (m_held.any() && button == Controller::Trigger && IsNarrationPlaying(GetCore()))
        GetCore().GetNarrationPlayer()->PausePlaying();
    return m_held.any();
}

// A project that is not open keeps its default entry, with isOpen false. The mesh test goes in as
// a callback because it walks the collision meshes, and the rules need it only when both projects
// move their surfaces and neither has a selected mesh.
GrabTargets TransformationTool::ChooseTargets() const
{
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    GrabSituation situation{.isLocked = s_projectLock};
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        const VoxelProject* volume = GetVolume(i);
        if (!volume)
            continue;
        const MeshManager* meshes = volume->GetMeshManager();
        situation.projects[i] = {.isOpen = true,
                                 .isSurfacesOnly = volume->GetMoveMeshOnly(),
                                 .hasSelectedMesh = meshes && meshes->GetSelectedMesh(),
                                 .isTipInBox = Contains(*volume->GetTransformation(), tip)};
    }
    return ChooseGrabTargets(situation, [this](GrabProject project) {
        const VoxelProject* volume = GetVolume(project);
        return volume && IsMeshAtTip(*volume);
    });
}

/// Whether the tip touches one of the volume's shown meshes, or is inside one.
bool TransformationTool::IsMeshAtTip(const VoxelProject& volume) const
{
    const std::shared_ptr<MeshSet> set = volume.GetMeshSetPtr();
    if (!set)
        return false;
    const glm::vec3 tip = GetControllerTipWorldPosition(m_tool->GetController());
    for (const MeshSet::MeshPtr& mesh : set->GetMeshListCopy())
    {
        ZR::CollisionMesh* collision = mesh->GetCollisionMesh();
        if (!mesh->IsVisible() || !collision)
            continue;
        const glm::vec3 point = glm::inverse(set->GetMeshWorldTransform(mesh)) * glm::vec4(tip, 1);
        float distance = std::numeric_limits<float>::max();
        int crossings = 0;
        // The sphere catches a tip near the surface, the ray one deep inside: from within a closed
        // surface a ray along x crosses it an odd number of times, such as 1 or 3, and from
        // outside an even number, such as 0 or 2.
        if (collision->IntersectsSphere(point, k_meshPickRadius) ||
            (collision->Raycast(point, {1, 0, 0}, distance, crossings) && crossings % 2 == 1))
            return true;
    }
    return false;
}

// Partnership is not stored but follows from both hands' m_held, so it ends as soon as either is
// reset; code that needs the partner must ask before that.
TransformationTool* TransformationTool::GetPartner() const
{
    auto* other = m_tool->GetOtherHandComponent<TransformationTool>();
    return other && (other->m_held & m_held).any() ? other : nullptr;
}

bool TransformationTool::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (m_pointMode != PointMode::Manipulation)
    {
        m_pointDragActive = false;
        return button == Controller::Trigger;
    }
    if (button != m_grabButton || m_held.none())
        return false;
    Release();
    return true;
}

void TransformationTool::Release()
{
    if (m_held.none())
        return;
    // The partner is rebased before m_held is cleared, as no overlap would be left to find it by.
    // Its new start is the present pose, so the data stays put when two-handed motion becomes
    // one-handed.
    if (TransformationTool* partner = GetPartner())
        partner->Rebase();
    m_held.reset();
    UpdateWorldStateKeyFrame(GetCore());
}

void TransformationTool::Rebase()
{
    m_handAtGrab = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    m_tipAtGrab = GetControllerTipWorldPosition(m_tool->GetController());
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        const VoxelProject* volume = GetVolume(i);
        m_holds[i] = volume ? TakeHold(*volume) : Hold();
    }
}

// A Placement hold starts from GetTransform() because Move gives the product to SetTransform(). A
// surface hold starts from the full matrix to the world, through the corrected transform, which
// Move divides out again. A surfaces-only project without a mesh set falls back to Placement, so
// the project itself moves. The set and the mesh are held weakly, so a grab does not keep removed
// data alive.
TransformationTool::Hold TransformationTool::TakeHold(const VoxelProject& volume) const
{
    Hold hold{.worldAtGrab = volume.GetTransformation()->GetTransform(), .projectName = volume.GetProjectName()};
    const std::shared_ptr<MeshSet> set = volume.GetMeshSetPtr();
    if (!volume.GetMoveMeshOnly() || !set)
        return hold;

    hold.meshSet = set;
    hold.worldAtGrab = GetSetToWorld(volume, *set);
    hold.part = Part::MeshSet;
    const MeshManager* meshes = volume.GetMeshManager();
    if (const MeshSet::MeshPtr mesh = meshes ? meshes->GetSelectedMesh() : nullptr)
    {
        hold.part = Part::SelectedMesh;
        hold.mesh = mesh;
        hold.worldAtGrab *= mesh->GetTransform();
    }
    return hold;
}

void TransformationTool::Update(float)
{
    // A menu may have consumed the release, or another user opened other data meanwhile.
    if (!Hands::IsPressed(*m_tool->GetController(), m_grabButton) || HasDataChanged())
        Release();
    // Comes after the check above, on which Move relies: it uses the volume and the held set
    // without testing them.
    if (m_held.any())
        Drag();
    if (m_pointerOn)
        DrawPointer();
    if (auto* scene = m_tool->GetComponent<ToolScene>())
        scene->SetSelected(IsSurfacesOnly());
    ShowHighlight();

    const bool showsPairs = m_pointMode == PointMode::MeshPointSet ||
                            (m_pointMode == PointMode::VolumePointSet && GetVolume(AttachedProject));
    if (GetVolume(LoadedProject) && showsPairs)
        DrawPointPairs();
    const MultiplayerClient* client = GetCore().GetMultiplayerClient();
    DrawCursor(client && client->GetState() == MultiplayerClient::Connected ? client->GetUserId() : -1);
}

bool TransformationTool::HasDataChanged() const
{
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        if (m_held[i] && IsHoldLost(i))
            return true;
    }
    return false;
}

/// The project has closed, or the meshes that the grab holds have gone from it.
bool TransformationTool::IsHoldLost(size_t index) const
{
    const VoxelProject* volume = GetVolume(index);
    const Hold& hold = m_holds[index];
    if (!volume || volume->GetProjectName() != hold.projectName)
        return true;
    const std::shared_ptr<MeshSet> set = hold.meshSet.lock();
    switch (hold.part)
    {
    case Part::Placement:
        return false;
    case Part::MeshSet:
        return set != volume->GetMeshSetPtr();
    case Part::SelectedMesh:
        const std::shared_ptr<SurfaceMesh> mesh = hold.mesh.lock();
        // Looking the mesh up by name and comparing pointers also catches a mesh that is still
        // alive but was removed from the set or replaced under the same name.
        return set != volume->GetMeshSetPtr() || !mesh || set->FindMesh(mesh->GetName()) != mesh;
    }
    return true;
}

void TransformationTool::Drag()
{
    const glm::mat4 hand = Hands::GetWorldPose(GetCore(), *m_tool->GetController());
    // Gives a pulse for each 0.05 of travel. It comes before the partner check so that the left
    // hand feels it too, though the right hand alone moves the data in a two-handed grab.
    if (glm::distance(glm::vec3(hand[3]), m_lastHapticPosition) > k_hapticStep)
    {
        m_lastHapticPosition = hand[3];
        m_tool->GetController()->SetHapticPulse(0.5f);
    }

    const TransformationTool* partner = GetPartner();
    if (partner && !m_tool->IsRightHand())
        return;

    const glm::mat4 motion = partner ? GetTwoHandedMotion(*partner) : hand * glm::inverse(m_handAtGrab);
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        if (m_held[i])
            Move(i, motion);
    }
}

/// Moves what this hand holds of a project by a motion in the world since the grab began.
void TransformationTool::Move(size_t index, const glm::mat4& motion) const
{
    VoxelProject& volume = *GetVolume(index);
    const Hold& hold = m_holds[index];
    const glm::mat4 world = motion * hold.worldAtGrab;
    if (hold.part == Part::Placement)
    {
        volume.GetTransformation()->SetTransform(world);
        if (!IsNarrationPlaying(GetCore()))
            volume.SetIsTransformationDirty(true);
        return;
    }

    const std::shared_ptr<MeshSet> set = hold.meshSet.lock();
    if (hold.part == Part::MeshSet)
    {
        // The wanted matrix is the volume's corrected transform times the set's, so removing the
        // first from the left leaves what the set must store. A single mesh sits one level deeper,
        // so further down the set's transform is removed as well.
        set->SetTransform(glm::inverse(volume.GetTransformation()->GetCorrectedTransform()) * world);
        set->SetTransformChanged(true);
        return;
    }
    const std::shared_ptr<SurfaceMesh> mesh = hold.mesh.lock();
    const glm::mat4 transform = glm::inverse(GetSetToWorld(volume, *set)) * world;
    set->MoveMesh(*mesh, transform);
}

/// The point between the tips carries the data, the line between them turns it, and the hands' distance scales it.
glm::mat4 TransformationTool::GetTwoHandedMotion(const TransformationTool& left) const
{
    const ControllerPtr &rightHand = m_tool->GetController(), &leftHand = left.m_tool->GetController();
    const glm::vec3 rightTip = GetControllerTipWorldPosition(rightHand),
                    leftTip = GetControllerTipWorldPosition(leftHand);
    const glm::vec3 line0 = m_tipAtGrab - left.m_tipAtGrab, line1 = rightTip - leftTip;
    const float distance0 = glm::distance(m_handAtGrab[3], left.m_handAtGrab[3]);
    const float distance1 = glm::distance(rightHand->position, leftHand->position);

    // The product works from right to left: the old midpoint goes to the origin, scale and turn
    // act there, and the result goes to the new midpoint. Hands 0.2 apart at the grab and 0.3 now
    // scale by 1.5.
    glm::mat4 motion = glm::translate(glm::mat4(1), (rightTip + leftTip) / 2.0f);
    // Normalizing a line of almost no length, or dividing by such a distance, would give unusable
    // numbers, so only the shift is left then. The turn is the shortest one between the two lines,
    // so twisting the hands about the line does not roll the data.
    if (std::min({glm::length(line0), glm::length(line1), distance0, distance1}) > k_minHandDistance)
    {
        motion *= glm::mat4_cast(glm::quat(glm::normalize(line0), glm::normalize(line1)));
        motion = glm::scale(motion, glm::vec3(distance1 / distance0));
    }
    return glm::translate(motion, -(m_tipAtGrab + left.m_tipAtGrab) / 2.0f);
}

bool TransformationTool::IsHighlightingBody() const
{
    return m_held.any() && !ConfigManager::GetBoolVariable("showBoundingBox");
}

bool TransformationTool::IsSurfacesOnly() const
{
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        if (const VoxelProject* volume = GetVolume(i); volume && volume->GetMoveMeshOnly())
            return true;
    }
    return false;
}

/// The volumes' boxes, the one held in the picked colour. With the boxes switched off, the scene lights the controller
/// instead (`IsHighlightingBody`).
void TransformationTool::ShowHighlight() const
{
    if (!ConfigManager::GetBoolVariable("showBoundingBox"))
        return;
    const auto* other = m_tool->GetOtherHandComponent<TransformationTool>();
    // Either hand's hold lights a box, as both hands' tools set the same boxes and would otherwise
    // overwrite each other's colour.
    const GrabTargets held = other ? m_held | other->m_held : m_held;
    const bool shown = !IsSurfacesOnly() && m_pointMode != PointMode::VolumePointSet;
    for (size_t i = 0; i < k_grabProjectCount; ++i)
    {
        if (VoxelProject* volume = GetVolume(i))
            volume->SetBoundingBoxEnabled(shown, held[i] && GetVolume(AttachedProject) ? k_pickedBoxColor : k_boxColor);
    }
}

// The radial menu

void TransformationTool::SetPointerOn(bool on)
{
    // The label names what a press will do, not the present state. The radial menu must exist;
    // Init calls this only after checking for it.
    m_pointerOn = on;
    m_tool->GetComponent<Radial>()->SetLabel(Radial::Down, on ? "Turn Off Pointer" : "Turn On Pointer");
}

void TransformationTool::ShowSurfacesOnlyItem(bool surfacesOnly)
{
    auto* menu = m_tool->GetComponent<Radial>();
    if (!menu)
        return;
    menu->SetLabel(Radial::Right, surfacesOnly ? "Transform All Objects" : "Transform Surfaces Only");
    menu->SetIcon(Radial::Right, m_icons[surfacesOnly ? AllObjectsIcon : SurfacesOnlyIcon]);
}

void TransformationTool::DrawPointer() const
{
    glm::ivec3 color = Hands::GetColor("Accent");
    if (GetCore().GetMultiplayerClient()->GetState() >= MultiplayerClient::Connected)
        color = (glm::ivec3(ConfigManager::GetIntVariable("avatarColorARGB")) >> glm::ivec3(16, 8, 0)) & 0xFF;
    if (const auto* pointer = m_tool->GetComponent<LinePointerComponent>())
        pointer->DrawLine(m_tool->GetController(), 0.5f, 0.002f, color, true);
}

void TransformationTool::ToggleSpin() const
{
    VoxelProject* volume = GetVolume(LoadedProject);
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (!volume)
        return;
    // In a session only the opposite of the shared value is sent, and this volume's flag is not
    // touched here. Otherwise the volume is switched directly, and a recording is told the new
    // value afterwards.
    if (client.GetState() == MultiplayerClient::Connected)
        return client.UpdateSpinData(!GetCore().GetWorldState()->Values().spinData);

    volume->SetRotateZ(!volume->GetRotateZ());
    if (client.GetState() == MultiplayerClient::Recording)
        client.UpdateSpinData(volume->GetRotateZ());
}
