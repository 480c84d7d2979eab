/*
 * Turns button events and frame updates into requests to the current project's DVIDGrabber.
 * Presses only set flags: the trigger's release places a slice, and Update repeats the placement
 * in each frame while the trigger stays held. PlaceSlice brings the hand's pose from world into
 * project space, cuts the volume and leaves the slice pinned and dirty. HideAfterHold and
 * FollowHand then read those two grabber flags to decide whether the slice can be hidden or moved.
 */
#include "toolchain/tools/dvidslice/dvidslicetoollogic.h"

#include "core.h"
#include "foundation/dvid/dvidgrabber.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/dvidslice/dvidslicesettings.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
namespace Settings = DVIDSliceSettings;

const bool k_registered = ToolchainRegistry::Register<DVIDSliceToolLogic>("DVIDSliceToolLogic");

constexpr float k_hideSeconds = 1.0f;
constexpr float k_hidePulse = 0.5f;
constexpr float k_tipDistance = 0.07f;
constexpr float k_distanceUnit = 0.01f; ///< Of "sliceDist", in world units.

constexpr const char* k_hint = "Set DVID address to use this tool";
constexpr glm::ivec2 k_hintSize(200, 20);
constexpr float k_hintVertexSize = 0.0012f;
constexpr float k_hintAbove = 0.01f;

// A null project gives a null grabber, so callers need to test only the result.
DVIDGrabber* GrabberOf(const VoxelProject* project) { return project ? project->GetDVIDGrabber() : nullptr; }
} // namespace

// Without a project the tool stays enabled; the configuration counts only once a volume is there.
bool DVIDSliceToolLogic::IsDisabled() const
{
    const DVIDGrabber* grabber = GrabberOf(GetCore().GetCurrentProject());
    return GetCore().GetCurrentProject() && (!grabber || !grabber->IsConfigured());
}

bool DVIDSliceToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
        m_placing = true;
    else if (button == Controller::Touchpad)
    {
        m_touchpadHeld = true;
        m_heldSeconds = 0;
    }
    else
        return false;
    return true;
}

bool DVIDSliceToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (button == Controller::Trigger)
    {
        // Cleared before the project is tested, so that a release without a project still ends the
        // placing.
        m_placing = false;
        if (!project)
            return false;
        PlaceSlice(*project);
        return true;
    }
    if (button == Controller::Touchpad)
    {
        m_touchpadHeld = false;
        if (DVIDGrabber* grabber = GrabberOf(project))
            grabber->SetIsPinned(!grabber->GetIsPinned());
    }
    return false;
}

// Drops the held state, so that a later Update neither places a slice nor counts towards hiding
// one until a new press.
void DVIDSliceToolLogic::OnPutAway()
{
    m_placing = false;
    m_touchpadHeld = false;
    m_heldSeconds = 0;
}

void DVIDSliceToolLogic::PlaceSlice(VoxelProject& project)
{
    const ControllerPtr& controller = m_tool->GetController();
    DVIDGrabber* grabber = project.GetDVIDGrabber();
    if (!controller || !grabber)
        return;
    const bool rightHand = controller->isRightHand;
    const int size = Settings::Get(Settings::k_size, rightHand);
    if (size <= 0)
    {
        Print(LogWarning, "No DVID slice is requested: \"%s\" is %d, and a slice must be at least one unit wide",
              Settings::ForHand(Settings::k_size, rightHand).c_str(), size);
        return;
    }

    // The hand held as a tablet: its face is the slice, which runs along the hand's -x and -z.
    const glm::mat4& pose = controller->transform;
    glm::vec3 point = controller->position;
    // The w of 0 leaves out the pose's translation, so the point moves 0.07 along the hand's own
    // -z.
    if (GetCore().GetVRSelector()->GetCurrentState() == VRSelector::Oculus)
        point += glm::vec3(pose * glm::vec4(0, 0, -k_tipDistance, 0));
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // The columns are the hand's axes in world space; the 3x3 matrix drops the position, which is
    // converted separately as a point.
    const glm::mat3 axes(world.TransformMatrix(pose));

    const ITransformation& placement = *project.GetTransformation();
    const glm::mat3 toPlacement(placement.GetInverseTransform());
    // Normalising takes out the scale of both transforms, so that one step is one project unit
    // long whatever the volume's size on stage.
    const glm::vec3 across = glm::normalize(toPlacement * -axes[0]);
    const glm::vec3 down = glm::normalize(toPlacement * -axes[2]);
    const glm::vec3 centre = placement.WorldToLocal(world.TransformPoint(point));
    const glm::vec3 normal = glm::normalize(glm::mat3(placement.GetInverseCorrectedTransform()) * axes[1]);
    // With a size of 100 this lies 50 units along each step from the hand's point.
    const glm::vec3 corner = centre + (across + down) * (float(size) / 2);

    // The volume is cut behind the slice, facing away from it.
    const float distance = float(Settings::Get(Settings::k_distance, rightHand)) * k_distanceUnit;
    // The setting is in world units and the point in project units, hence the division. A setting
    // of 20 is 0.2 in the world, and at a scale of 0.01 that is 20 project units.
    const glm::vec3 cutPoint = corner + normal * (distance / placement.GetScale());
    // The plane's value is zero at the cut point and grows towards the slice. With a normal of (0,
    // 1, 0) and a cut at y = 5 it is (0, -1, 0, 5).
    project.SetCutPlaneObject(glm::vec4(-normal, glm::dot(normal, cutPoint)), false);

    grabber->RequestSlice(
        {.centre = corner, .normal = normal, .width = size, .height = size, .stepU = across, .stepV = down});
    // Pinned, the new slice stays where it was placed until a pad release unpins it.
    grabber->SetIsPinned(true);
    grabber->SetIsDirty(true);
}

void DVIDSliceToolLogic::Update(float seconds)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    DVIDGrabber* grabber = GrabberOf(project);
    if (!grabber)
        return;
    HideAfterHold(*grabber, seconds);
    if (grabber->IsConfigured())
        FollowHand(*grabber, *project);
    else
        DrawAddressHint();
}

// Time counts only while the pad is held and the slice is dirty. Clearing the dirty flag at the
// end also stops the count, so a longer hold gives no second pulse until a slice is placed again.
void DVIDSliceToolLogic::HideAfterHold(DVIDGrabber& grabber, float seconds)
{
    if (!m_touchpadHeld || !grabber.GetIsDirty())
        return;
    m_heldSeconds += seconds;
    if (m_heldSeconds <= k_hideSeconds)
        return;
    m_heldSeconds = 0;
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_hidePulse);
    grabber.SetIsDirty(false);
}

/// Unpinned, the slice moves with the hand along its normal in whole project units; what is less is dropped.
void DVIDSliceToolLogic::FollowHand(DVIDGrabber& grabber, VoxelProject& project)
{
    const ControllerPtr& controller = m_tool->GetController();
    // A release that a component before this one took ends the placing too.
    if (m_placing && controller && !Hands::IsPressed(*controller, Controller::Trigger))
        m_placing = false;
    const glm::vec3 tip = GetControllerTipProjectPosition(controller);
    // A move of no whole unit asks for nothing, or it would replace a move still on its way.
    const int units = int(glm::dot(tip - m_previousTip, grabber.GetSliceNormal()));
    // The conversion to int cuts towards zero: 2.7 units move the slice by 2, and -0.6 by none.
    if (!grabber.GetIsPinned() && units != 0)
        grabber.MoveAlongNormal(units);
    // Kept up to date while pinned too, or unpinning would move the slice by all that the hand had
    // travelled since.
    m_previousTip = tip;
    if (m_placing)
        PlaceSlice(project);
}

/// Just above the tip, turning with the hand.
void DVIDSliceToolLogic::DrawAddressHint() const
{
    const ControllerPtr& controller = m_tool->GetController();
    LabelTextureFactory* labels = GetCore().GetLabelTextureFactory();
    if (!controller || !labels)
        return;
    const int style = TextEngine::GetInstance().GetFontStyleIndex("ScaleBar");
    const std::shared_ptr texture =
        labels->GetTexture(k_hint, glm::ivec4(255), glm::vec4(0, 0, 0, 1), style, k_hintSize, false);
    if (!texture)
        return;
    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    // The w of 0 turns the offset with the hand without adding the hand's position, which the tip
    // already holds.
    const glm::vec3 above(world.TransformMatrix(controller->transform) * glm::vec4(0, k_hintAbove, 0, 0));
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(GetControllerTipWorldPosition(controller) + above, k_hintVertexSize, glm::ivec4(255, 0, 0, 255));
    renderer.SetTexture(texture, k_hintSize, k_hintSize / 2);
    renderer.CommitBillboards();
}
