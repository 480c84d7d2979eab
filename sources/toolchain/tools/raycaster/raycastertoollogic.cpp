/*
 * Holds a box of rays at the hand, casts it on a trigger release and stores or drops the result.
 * Each `Update` snaps the width, changes the length while an arrow is hovered and places the box,
 * but once the volume's `RayCaster` has results the box stands still. Cast, reset and save share
 * one pattern: an active session is told of the change, and the local `RayCaster` is changed here
 * only when the client is not connected. The saved sizes follow each kept site and come back on a
 * reset.
 */
#include "toolchain/tools/raycaster/raycastertoollogic.h"

#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/raycaster/raycaster.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <algorithm>

namespace
{
using Radial = RadialMenuComponent;

const bool k_registered = ToolchainRegistry::Register<RayCasterToolLogic>("RayCasterToolLogic");

// The order has to match the `Icon` enum, whose values index the loaded textures.
constexpr const char* k_iconFiles[] = {"Drone_SelfieStickUP.pvr", "Drone_SelfieStickDOWN.pvr", "Cutplane_ResetCut.pvr",
                                       "roiButton.pvr"};

/// Per frame, not per second, while an arrow is hovered.
constexpr float k_distanceStep = 0.0025f;
// At one step a frame, the way from the starting 0.08 to the longest distance takes 168 frames.
constexpr float k_shortestDistance = 0.0025f, k_longestDistance = 0.5f;
constexpr float k_resetPulse = 2.0f;

/// The box unit is the volume's largest edge: its length in the world grows with the user's zoom.
float BoxUnit(const ITransformation& placement) { return placement.GetScale() / placement.GetFitScale(); }
} // namespace

RayCasterToolLogic::~RayCasterToolLogic() = default;

double RayCasterToolLogic::GetWidthStep(const VoxelProject& project)
{
    // The stack's extent along x over one voxel's extent gives the voxel count: 512 over 0.5 makes
    // 1024 voxels and a step of 1/1024.
    const double voxels = double(project.GetStackSize().x) / double(project.GetProjectFile().GetVoxelSize().x);
    return 1 / voxels;
}

void RayCasterToolLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);
    SetUpRadial();
}

void RayCasterToolLogic::SetUpRadial()
{
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");

    // Builds the action for one arrow. Both flags are written together, so that lengthening and
    // shortening are never on at once.
    const auto change = [this](bool increase) {
        return [this, increase] {
            m_isIncreasing = increase;
            m_isDecreasing = !increase;
        };
    };
    const auto stop = [this] { StopDistanceChange(); };
    radial->SetLabel(Radial::Up, "Increase Max Distance");
    radial->SetIcon(Radial::Up, m_icons[IncreaseIcon]);
    SetWhileSelected(*radial, Radial::Up, Radial::Entered, change(true), stop);
    radial->SetLabel(Radial::Down, "Decrease Max Distance");
    radial->SetIcon(Radial::Down, m_icons[DecreaseIcon]);
    SetWhileSelected(*radial, Radial::Down, Radial::Entered, change(false), stop);
    radial->SetItem(Radial::Left, m_icons[ResetIcon], "Reset Ray Caster", [this] { ResetRayCaster(); });
    radial->SetItem(Radial::Right, m_icons[SaveIcon], "Save Active Site", [this] { SaveActiveSite(); });
}

void RayCasterToolLogic::StopDistanceChange() { m_isIncreasing = m_isDecreasing = false; }

void RayCasterToolLogic::KeepSizes()
{
    m_savedBoxWidth = m_boxWidth;
    m_savedMaxDistance = m_maxDistance;
    m_savedBoxDepth = m_boxDepth;
}

void RayCasterToolLogic::RestoreSizes()
{
    m_boxWidth = m_savedBoxWidth;
    m_maxDistance = m_savedMaxDistance;
    m_boxDepth = m_savedBoxDepth;
}

void RayCasterToolLogic::SetBoxScale(float width)
{
    // Width and depth are set as one, which keeps the cross-section square.
    if (VoxelProject* project = GetCore().GetCurrentProject())
        m_boxWidth = m_boxDepth = RayBox::SnapToStep(width, GetWidthStep(*project));
}

void RayCasterToolLogic::ChangeDistance()
{
    if (m_isIncreasing)
        m_maxDistance += k_distanceStep;
    else if (m_isDecreasing)
        m_maxDistance -= k_distanceStep;
    else
        return;
    m_maxDistance = std::clamp(m_maxDistance, k_shortestDistance, k_longestDistance);
}

void RayCasterToolLogic::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return;
    // Snapped again every frame, since the current volume, and with it the voxel step, may have
    // changed. A width already on a step stays there.
    SetBoxScale(m_boxWidth);
    RayCaster& rays = *project->GetRayCaster();
    // A cast holds the box where it was cast.
    if (rays.HasResults() || !m_tool->GetController())
        return;
    ChangeDistance();
    PlaceBox(*project);
    // The box keeps following the hand while an export is pending; only its preview is left out.
    if (!rays.IsExportPending())
        rays.DrawPreview(m_boxTransform, GetCore().GetUserGeometrySync());
}

void RayCasterToolLogic::PlaceBox(VoxelProject& project)
{
    const ITransformation& placement = *project.GetTransformation();
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    const Controller& controller = *m_tool->GetController();
    const RayBox::Volume volume{.worldToData = placement.GetInverseCorrectedTransform(),
                                .rotation = placement.GetRotation(),
                                .dataToWorld = placement.GetTransform()};
    const RayBox::Hand hand{.rotation = world.TransformMatrix(controller.transform),
                            .position = world.TransformPoint(controller.position)};
    const RayBox::Frame frame = RayBox::PlaceFrame(RayBox::RayLockMode(m_lockMode), volume, hand);
    m_isFlipped = frame.isFlipped;
    // The shape applies first, in the box's own axes; the frame then turns it and moves it to the
    // hand.
    m_boxTransform =
        frame.GetOriented() * RayBox::ShapeMatrix(BoxUnit(placement), m_boxWidth, m_maxDistance, m_boxDepth);
}

bool RayCasterToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    // While results are on show the release is not taken, so they have to be cleared before the
    // next cast.
    if (button != Controller::Trigger || !project || !controller || project->GetRayCaster()->HasResults())
        return false;
    Cast(*project, *project->GetRayCaster());
    return true;
}

void RayCasterToolLogic::Cast(VoxelProject& project, RayCaster& rays)
{
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (client.IsActiveState())
    {
        // The saved flag is cleared before the new transform goes out. When connected with the
        // preview skipped, it is raised again below, after the transform.
        client.UpdateIsRayCasterSaved(false);
        client.UpdateRayCasterTransform(m_boxTransform);
    }
    if (client.GetState() == MultiplayerClient::Connected)
    {
        // The shared state brings the cast back.
        if (rays.GetSkipPreview())
            client.UpdateIsRayCasterSaved(true);
    }
    else
    {
        // The transform has to be in place before the rays are cast. The pending site is what
        // `SaveActiveSite` checks for, and the dirty flags make both hands' menus read the new
        // result.
        rays.SetTransform(m_boxTransform);
        rays.SetSitePending(true);
        project.CastRays();
        rays.SetAreMenusDirty({true, true});
    }
    // Without a preview the cast counts as kept, so a later reset returns to its sizes.
    if (rays.GetSkipPreview())
        KeepSizes();
}

void RayCasterToolLogic::ResetRayCaster()
{
    if (VoxelProject* project = GetCore().GetCurrentProject())
    {
        MultiplayerClient& client = *GetCore().GetMultiplayerClient();
        if (client.IsActiveState())
            client.UpdateRayCasterTransform(glm::mat4(1));
        if (client.GetState() != MultiplayerClient::Connected)
        {
            RayCaster& rays = *project->GetRayCaster();
            rays.Reset();
            rays.SetAreMenusDirty({true, true});
        }
    }
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_resetPulse);
    // Runs with or without a volume, and also ends a distance change still under way.
    RestoreSizes();
    StopDistanceChange();
}

void RayCasterToolLogic::SaveActiveSite()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project || !project->GetRayCaster()->IsSitePending())
        return;
    RayCaster& rays = *project->GetRayCaster();
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    if (client.IsActiveState())
        client.UpdateIsRayCasterSaved(true);
    if (client.GetState() != MultiplayerClient::Connected)
    {
        rays.StoreSite();
        // `Update` leaves the box alone while there are results, so `m_boxTransform` is still the
        // one that was cast.
        rays.CreateSiteLabels(m_boxTransform);
        rays.Reset();
        rays.SetAreMenusDirty({true, true});
    }
    // Runs when connected too, although the site is then not stored here.
    KeepSizes();
}
