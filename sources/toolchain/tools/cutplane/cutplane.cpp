/*
 * Turns the pose of the hand into cuts of the current volume. A trigger press just sets m_cutting;
 * Update then ends a cut whose release was missed, applies the dial to the slab width, draws the
 * blade, cuts while m_cutting holds and draws the outlines, in that order. Cut leaves the point
 * and direction in two members that ApplyCutPlane and ApplySlab read. Both also pass the cut to a
 * bound second volume and to the world-state key frame, and plane cuts go to the multiplayer
 * client. The radial items, the menu's checkboxes and the stored settings are tied together by the
 * Switch records.
 */
#include "toolchain/tools/cutplane/cutplane.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/cutplane/cutplanesettings.h"
#include "toolchain/tools/cutplane/cutplanetoolmenuhandler.h"
#include "toolchain/tools/cutplane/cutplanetoolscene.h"
#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using Radial = RadialMenuComponent;
using HeadsetType = ZR::VR::HeadsetType;
namespace Settings = CutPlaneSettings;

// Indexed by the Icon enum, so the order of the files must match the enumerators.
constexpr const char* k_iconFiles[] = {"Cutplane_LockCut.pvr", "Cutplane_ResetCut.pvr", "Cutplane_SlabON.pvr",
                                       "Cutplane_SlabOFF.pvr", "Cutplane_PatchON.pvr",  "Cutplane_PatchOFF.pvr"};
constexpr const char* k_bladeTexture = "CutplaneBlades.pvr";

// From the controller's position along the negative z axis of its pose to the point that cuts.
constexpr float k_tipDistance = 0.07f;
constexpr float k_bladeLength = 0.15f; ///< Also its width, and its distance beside the hand.
// The gap between the tip and the nearest edges of the patch, both ahead and to the side.
constexpr float k_patchClearance = 0.02f;
constexpr float k_outlineDash = 0.05f; ///< World units, as the gaps.
constexpr float k_outlineWidth = 0.003f;
constexpr float k_pulse = 2.0f;
/// Peers of other versions send this hardware type for Touch controllers.
constexpr int k_otherTouchHardware = 6;

const bool k_registered = ToolchainRegistry::Register<CutPlane>("CutPlane");

// The order of these values must match what ProjectFrame expects, as nothing names them here.
CutPlaneGeometry::ProjectFrame FrameOf(const ITransformation& placement)
{
    return {placement.GetInverseTransform(), placement.GetInverseCorrectedTransform(), placement.GetRotation(),
            placement.GetCorrection(), placement.GetScale()};
}

/// The other open volume when it moves with the current one: a cut of the current volume cuts it too.
VoxelProject* BoundPartner(const Core& core, const VoxelProject& current)
{
    if (!core.HasBoundProject())
        return nullptr;
    VoxelProject* attached = core.GetAttachedProject();
    // Either of the two open volumes can be the current one. If that is the attached one, the
    // partner is the loaded project, otherwise the attached one. The result can be null, which
    // callers check.
    VoxelProject* partner = attached == &current ? BaseProject::ToVoxelProject(core.GetProject()) : attached;
    // Without this test a volume could be its own partner and be changed twice by one action.
    return partner != &current ? partner : nullptr;
}

/// Touch controllers report the pose of the grip, which the blade follows; the others that of the pointer.
bool UsesStoredPose(int hardwareType)
{
    return hardwareType == int(HeadsetType::Oculus) || hardwareType == k_otherTouchHardware;
}
} // namespace

// Holds all that differs between the two switches, so that Toggle and ShowState can serve both
// without knowing which one they handle.
struct CutPlane::Switch
{
    const char* setting;
    Radial::Section section;
    /// What the item shows while the setting is off, and while it is on.
    Icon offIcon, onIcon;
    const char* offLabel;
    const char* onLabel;
    void (CutPlaneToolMenuHandler::*showCheckbox)(bool checked);
};

// While the patch is off, the lower item carries the PatchOn icon and "Show Raw Data Patch";
// choosing it turns the patch on and leaves PatchOff and "Hide Raw Data Patch".
const CutPlane::Switch CutPlane::k_patchSwitch{Settings::k_showPatch,
                                               Radial::Down,
                                               PatchOn,
                                               PatchOff,
                                               "Show Raw Data Patch",
                                               "Hide Raw Data Patch",
                                               &CutPlaneToolMenuHandler::SetShowPatchCheckbox};
const CutPlane::Switch CutPlane::k_slabSwitch{Settings::k_useSlabClipping,
                                              Radial::Right,
                                              SlabOn,
                                              SlabOff,
                                              "Use Slab Clipping",
                                              "Use Plane Cuts",
                                              &CutPlaneToolMenuHandler::SetSlabClippingCheckbox};

CutPlane::~CutPlane() = default;

void CutPlane::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);
    // Both flags are copies of settings. Later changes reach them through SetShowAllPlanes and
    // SetSnapToAxis, which the menu handler calls. They are read before the radial menu is looked
    // up, so a tool without one has them too.
    m_showAllPlanes = ConfigManager::GetBoolVariable(Settings::k_showAllPlanes);
    m_snapToAxis = ConfigManager::GetBoolVariable(Settings::k_snapToAxis);

    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetItem(Radial::Up, m_icons[LockCut], "Next Cutplane", [this] { NextCutplane(); });
    // Down and Right get just a callback here. Their icon and label depend on a setting, and the
    // loop at the end fills them in.
    radial->SetCallback(Radial::Down, Radial::Activated, [this] { ToggleRawDataPatch(); });
    radial->SetItem(Radial::Left, m_icons[ResetCut], "Reset Cuts", [this] { ResetCuts(); });
    radial->SetCallback(Radial::Right, Radial::Activated, [this] { ToggleSlabClipping(); });
    radial->SetLabel(Radial::Centre, "Cancel");
    for (const Switch* choice : {&k_patchSwitch, &k_slabSwitch})
        ShowState(*choice, Settings::GetBool(choice->setting, IsRightHand()));
}

// The controller in use decides, and the tool's own side stands in while there is none. The answer
// picks the "R" or "L" variant of each setting of one hand.
bool CutPlane::IsRightHand() const
{
    const ControllerPtr& controller = m_tool->GetController();
    return controller ? controller->isRightHand : m_tool->IsRightHand();
}

CutPlaneToolScene* CutPlane::GetScene() const { return m_tool->GetComponent<CutPlaneToolScene>(); }

CutPlaneToolMenuHandler* CutPlane::GetMenu() const { return m_tool->GetComponent<CutPlaneToolMenuHandler>(); }

// Changes the look of the item alone. The setting and the checkbox are the caller's business.
void CutPlane::ShowState(const Switch& choice, bool on)
{
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetIcon(choice.section, m_icons[on ? choice.onIcon : choice.offIcon]);
        radial->SetLabel(choice.section, on ? choice.onLabel : choice.offLabel);
    }
}

void CutPlane::ShowSlabClippingState(bool slabs) { ShowState(k_slabSwitch, slabs); }

bool CutPlane::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return false;
    // Nothing is cut yet. Update repeats the cut with the latest pose for as long as this flag
    // stands.
    m_cutting = true;
    return true;
}

bool CutPlane::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return false;
    m_cutting = false;
    return true;
}

void CutPlane::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const ControllerPtr& controller = m_tool->GetController();
    if (!project || !controller)
        return;

    // Comes before the cut, so that a missed release does not cut once more at the present pose.
    EndCutWithoutRelease();
    // Comes before the cut too, because ApplySlab reads the width from the setting that the dial
    // changes.
    FollowDial(*project);
    const Pose pose = UsesStoredPose(int(Hands::GetHeadsetType(GetCore())))
                          ? Pose{controller->transform, controller->position}
                          : Pose{controller->GetPointerTransform(), controller->GetPointerPosition()};
    const float angle = ConfigManager::GetFloatVariable(Settings::k_angleOffset);
    DrawBlades(angle, pose, IsRightHand());
    if (m_cutting)
        Cut(*project, pose, angle);
    // Outlines are left out while key frames are being captured; the blade and the cut are not.
    if (!IsCapturingKeyFrames(GetCore()))
        DrawOutlines(*project);
}

/// A release that another component took, or that a desktop mirror lost, still ends the cut.
void CutPlane::EndCutWithoutRelease()
{
    // The controller is dereferenced below, so this may be called only after Update has found one.
    const ControllerPtr& controller = m_tool->GetController();
    // The trigger's state is consulted only if the selector uses the virtual display. Otherwise
    // the cut lasts until OnButtonUnpress or OnPutAway.
    if (m_cutting && GetCore().GetVRSelector()->ShouldUseVirtualDisplay() &&
        !Hands::IsPressed(*controller, Controller::Trigger))
        m_cutting = false;
}

void CutPlane::FollowDial(VoxelProject& project)
{
    const CutPlaneToolScene* scene = GetScene();
    CutPlaneToolMenuHandler* menu = GetMenu();
    if (!scene || !menu)
        return;
    // Forward narrows the slab. However many detents the thumb passed, it is one step a frame.
    const int step = CutPlaneGeometry::DialStep(scene->GetDialDetent(), scene->GetPreviousDialDetent());
    if (step == 0)
        return;
    const float width = Settings::GetFloat(Settings::k_slabWidth, IsRightHand());
    // A step of 1 takes one k_slabWidthStep off the width, and a step of -1 adds one. SetSlabWidth
    // clamps the result to the range of the volume and stores it, which is why nothing is clamped
    // here.
    menu->SetSlabWidth(width - float(step) * CutPlaneGeometry::k_slabWidthStep);
    if (m_cutting)
        ApplySlab(project);
    // The circling thumb must not also turn the user.
    if (auto* swipe = m_tool->GetComponent<SwipeControlComponent>())
        swipe->ResetActiveMode();
}

void CutPlane::Cut(VoxelProject& project, const Pose& pose, float angle)
{
    const bool rightHand = IsRightHand();
    // glm::rotate multiplies on the right, so the turn is about the hand's own x axis and not the
    // room's.
    const glm::mat4 turned = glm::rotate(pose.transform, glm::radians(angle), glm::vec3(1, 0, 0));
    // Taken from the pose before the turn, so the angle offset tilts the plane about the tip
    // without moving the tip.
    const glm::vec3 tip = pose.position - k_tipDistance * glm::vec3(pose.transform[2]);

    const OctreeDriver& octree = *project.GetOctree();
    // Orthogonal patches are a state of the octree and take precedence over the hand's own patch
    // setting.
    const Patch patch = octree.GetIsOrthogonalPatchesEnabled()                ? Patch::Orthogonal
                        : Settings::GetBool(Settings::k_showPatch, rightHand) ? Patch::RawData
                                                                              : Patch::None;
    const ITransformation& placement = *project.GetTransformation();
    // The stored size holds for a volume at its fit scale and grows with the volume: a setting of
    // 0.2 gives 0.4 when the scale is twice the fit scale.
    const float size =
        placement.GetScale() * Settings::GetFloat(Settings::k_patchSize, rightHand) / placement.GetFitScale();

    // The patch lies ahead of the tip and to the outside of the hand, clear of the tip.
    glm::vec3 point = tip;
    if (patch != Patch::None)
    {
        // The z axis points back towards the user, hence the minus. A size of 0.2 puts the centre
        // 0.02 + 0.1 = 0.12 ahead, and 0.12 along negative x for the right hand or positive x for
        // the left. Both shifts run within the cutting plane, so a cut that is not snapped stays
        // where the tip is.
        const float ahead = -k_patchClearance - size / 2;
        const float outside = rightHand ? ahead : k_patchClearance + size / 2;
        point += ahead * glm::vec3(turned[2]) + outside * glm::vec3(turned[0]);
    }

    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    const glm::mat4 worldTurned = world.TransformMatrix(turned);
    m_cutPoint = world.TransformPoint(point);
    // The normal is the negative y axis of the turned hand. It is normalised so that its length is
    // 1 whatever scale the transforms carry.
    m_cutDirection = glm::normalize(-glm::vec3(worldTurned[1]));
    if (Settings::GetBool(Settings::k_useSlabClipping, rightHand))
        ApplySlab(project);
    else
        ApplyCutPlane(project);

    if (patch == Patch::None)
        return;
    const glm::vec3 centre = placement.WorldToLocal(m_cutPoint);
    const glm::mat4 orientation =
        CutPlaneGeometry::ComputePatchMatrix(FrameOf(placement), worldTurned, m_cutDirection, m_snapToAxis);
    // The orthogonal patches are handed to the octree. The raw data patch is drawn by the scene
    // component, and skipped if the tool has none.
    if (patch == Patch::Orthogonal)
        project.GetOctree()->SetOrthogonalPatches(centre, orientation, size);
    else if (CutPlaneToolScene* scene = GetScene())
        scene->DrawRawDataPatch(project, centre, orientation, size);
}

void CutPlane::ApplyCutPlane(VoxelProject& project)
{
    // The point and the direction are in the world, while each volume has its own placement. The
    // plane is therefore worked out separately for each volume, from that volume's frame.
    project.SetCutPlaneObject(
        CutPlaneGeometry::HandPlane(FrameOf(*project.GetTransformation()), m_cutPoint, m_cutDirection, m_snapToAxis),
        true);
    // The bound volume is cut where the hand is, unsnapped.
    if (VoxelProject* partner = BoundPartner(GetCore(), project))
        partner->SetCutPlaneObject(
            CutPlaneGeometry::HandPlane(FrameOf(*partner->GetTransformation()), m_cutPoint, m_cutDirection, false),
            true);
    // Must follow SetCutPlaneObject, since ShareCuts reads the list back from the octree. The list
    // sent is that of the current volume, not of the partner.
    ShareCuts(project);
    UpdateWorldStateKeyFrame(GetCore());
    // Marks the menus of both hands, so that their lists of cuts follow the new plane.
    if (CutPlaneToolMenuHandler* menu = GetMenu())
        menu->RequestRebuild(true);
}

void CutPlane::ApplySlab(VoxelProject& project)
{
    // Read from the setting on each call, so whoever changes the width must store it before
    // calling this.
    const float width = Settings::GetFloat(Settings::k_slabWidth, IsRightHand());
    const auto [first, second] = CutPlaneGeometry::HandSlab(FrameOf(*project.GetTransformation()), m_cutPoint,
                                                            m_cutDirection, width, m_snapToAxis);
    project.SetSlab(first, second, true);
    if (VoxelProject* partner = BoundPartner(GetCore(), project))
        partner->SetSlab(first, second, false);
    UpdateWorldStateKeyFrame(GetCore());
}

void CutPlane::ShareCuts(const VoxelProject& project)
{
    // The whole list is sent, with unused places included, so a plane's position in it is its
    // index.
    std::vector<glm::vec4> planes = project.GetOctree()->GetCutPlaneList();
    GetCore().GetMultiplayerClient()->UpdateCutplanes(planes);
}

void CutPlane::DrawOutlines(VoxelProject& project)
{
    if (!m_showAllPlanes)
        return DrawCutPlaneOutline(project, project.GetOctree()->GetCutplaneIndex());
    // The loop may run past the end of the list, because DrawCutPlaneOutline ignores an index that
    // has no plane.
    for (int index = 0; index < CutPlaneManager::k_colorCount; ++index)
        DrawCutPlaneOutline(project, index);
}

/// Dashed where the plane meets the data box, in the world, so that the session sees it too.
void CutPlane::DrawCutPlaneOutline(VoxelProject& project, int index)
{
    const std::vector<glm::vec4> planes = project.GetOctree()->GetCutPlaneList();
    if (index < 0 || size_t(index) >= planes.size())
        return;
    const ITransformation& placement = *project.GetTransformation();
    const auto [min, max] = placement.GetBounds();
    // The bounds and the outline are in the volume's local space. Each point is taken to the world
    // only when its line is drawn.
    const std::vector<glm::vec3> outline = CutPlaneGeometry::OutlinePoints(planes[index], min, max, m_snapToAxis);
    // A plane that only touches a corner has nothing to outline.
    if (outline.size() < 2)
        return;

    const glm::ivec4 color(project.GetCutPlaneManager()->GetCutPlaneColor(index));
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    UserGeometrySync* sync = GetCore().GetUserGeometrySync();
    // The modulo closes the outline: of four points, the last line runs from point 3 back to point
    // 0. Two points give one line drawn there and back.
    for (size_t i = 0; i < outline.size(); ++i)
        renderer.DrawLine(sync, placement.LocalToWorld(outline[i]),
                          placement.LocalToWorld(outline[(i + 1) % outline.size()]), k_outlineDash, k_outlineWidth,
                          color);
}

/// A textured square in the cut's plane beside the tip, to the outside of the hand.
void CutPlane::DrawBlades(float angle, const Pose& pose, bool rightHand) const
{
    // Keeps just the axes. The translation is dropped, because the position is added separately
    // below.
    const glm::mat3 axes(pose.transform);
    const float aside = rightHand ? -k_bladeLength : k_bladeLength;
    const glm::vec3 pivot = pose.position - k_tipDistance * axes[2] + aside * axes[0];
    const float turn = glm::radians(angle);
    // The same turn about the x axis as in Cut, so that the blade lies in the plane that cuts. At
    // 0 degrees this is (0, 0, -0.15), straight ahead; at 90 degrees it is (0, 0.15, 0), straight
    // up.
    const glm::vec3 forward(0, k_bladeLength * std::sin(turn), -k_bladeLength * std::cos(turn));
    const glm::vec3 outer = pivot + axes * forward;
    // Taking the sideways shift back puts this corner directly ahead of the tip, while the outer
    // one lies ahead of the pivot.
    const glm::vec3 inner = pivot + axes * (forward + glm::vec3(-aside, 0, 0));

    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    constexpr glm::ivec4 k_unused(0);
    for (const glm::vec3& corner : {outer, inner, pivot})
        renderer.AddVertex(world.TransformPoint(corner), 0, k_unused);
    renderer.SetTexture(ZR::TextureManager::GetInstance()->GetTexture(k_bladeTexture, false), {1, 1}, {0, 0});
    renderer.CommitAlphaTriangles(false);
}

void CutPlane::DrawForRemoteUser(const RemoteUser& user)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    // The remote user's hardware decides which pose the blade follows, not the local headset. The
    // angle likewise comes from the user's data and not from the local setting.
    const Pose pose = UsesStoredPose(user.hardwareType)
                          ? Pose{controller->transform, controller->position}
                          : Pose{controller->GetPointerTransform(), controller->GetPointerPosition()};
    DrawBlades(user.cutplaneAngleOffset, pose, controller->isRightHand);
}

void CutPlane::NextCutplane()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    project->NextCutplaneObject();
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_pulse);
    // The partner moves on as well, so that the next cut spares its last plane just as it does in
    // the current volume.
    if (VoxelProject* partner = BoundPartner(GetCore(), *project))
        partner->NextCutplaneObject();
}

// Writes the setting first and then brings the two displays into line with it. A tool without a
// menu or a radial menu skips that display and still stores the setting.
void CutPlane::Toggle(const Switch& choice)
{
    const bool on = !Settings::GetBool(choice.setting, IsRightHand());
    Settings::SetBool(choice.setting, IsRightHand(), on);
    if (CutPlaneToolMenuHandler* menu = GetMenu())
        (menu->*choice.showCheckbox)(on);
    ShowState(choice, on);
}

void CutPlane::ToggleRawDataPatch() { Toggle(k_patchSwitch); }

void CutPlane::ToggleSlabClipping() { Toggle(k_slabSwitch); }

void CutPlane::ResetCuts()
{
    // Without a project there is no volume to reset, but the steps after this block still run.
    if (VoxelProject* project = GetCore().GetCurrentProject())
    {
        VoxelProject* partner = BoundPartner(GetCore(), *project);
        // The partner may be null, which the test in the loop allows for.
        for (VoxelProject* volume : {project, partner})
            if (volume)
            {
                volume->ResetCutPlaneObject();
                volume->SetHasOnScreenCutPlaneConfig(false);
            }
    }
    // An all-zero plane stands for an unused place, so a full list of them tells the session that
    // no cut is left.
    std::vector<glm::vec4> none(CutPlaneManager::k_colorCount, glm::vec4(0));
    GetCore().GetMultiplayerClient()->UpdateCutplanes(none);
    UpdateWorldStateKeyFrame(GetCore());
    if (CutPlaneToolMenuHandler* menu = GetMenu())
        menu->RequestRebuild(true);
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_pulse);
}
