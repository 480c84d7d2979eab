/*
 * Moves the drone camera, or the teleprompter while the grip is held, to the tip of a stick that
 * reaches out from the controller. The press sets `m_placing`, `Update` then carries the object
 * frame by frame, and the release sets its last position and sends the drone's transform to the
 * session. Radial items switch the camera and its focus, or set `m_stick`, which `ChangeStick`
 * turns into length and haptic ticks. Changes of focus are flagged on the drone so that both
 * hands' menus can catch up.
 */
#include "toolchain/tools/drone/dronedirectortoollogic.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "stage/dronecamera.h"
#include "stage/teleprompter.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <algorithm>

namespace
{
using Radial = RadialMenuComponent;

// Read through `Icon` once loaded, so the files and the enumerators must keep the same order.
constexpr const char* k_iconFiles[] = {"Drone_CameraON.pvr",  "Drone_CameraOFF.pvr",     "Drone_FocusUSER.pvr",
                                       "Drone_FocusDATA.pvr", "Drone_SelfieStickUP.pvr", "Drone_SelfieStickDOWN.pvr"};
/// Beyond the stick's length, as for every tool's tip.
constexpr float k_tipReach = 0.07f;
// Added once the tip is in the world, so it goes along the world's z whichever way the controller
// points.
constexpr glm::vec3 k_dropRaise(0, 0, 0.05f);
constexpr float k_tickStrength = 2.0f;
constexpr float k_stickWidth = 0.005f;
constexpr glm::ivec4 k_stickColor(5, 5, 5, 255);
/// The drone looks at the current project's centre.
constexpr int k_focusOnData = 1, k_focusOnUser = 0;

const bool k_registered = ToolchainRegistry::Register<DroneDirectorToolLogic>("DroneDirectorToolLogic");

void Tick(const ControllerPtr& controller)
{
    if (controller)
        controller->SetHapticPulse(k_tickStrength);
}
} // namespace

DroneDirectorToolLogic::~DroneDirectorToolLogic() = default;

DroneCamera* DroneDirectorToolLogic::GetDrone() const { return GetCore().GetDroneCamera(); }

void DroneDirectorToolLogic::Init(const pugi::xml_node&)
{
    // Comes first because the items below take their textures from `m_icons`.
    LoadIcons(m_icons, k_iconFiles);
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    radial->SetItem(Radial::Right, m_icons[CameraOff], "Turn Studio Camera Off", [this] { ToggleCamera(); });
    radial->SetItem(Radial::Left, m_icons[FocusData], "Focus On Data", [this] { ToggleFocus(); });

    // Shared by both stick items. Clearing the time as well gives the next change a full interval
    // before its first tick.
    const auto stop = [this] {
        m_stick = Stick::Steady;
        m_pulseSeconds = 0;
    };
    const std::tuple<Radial::Section, Icon, const char*, Stick> sticks[] = {
        {Radial::Up, StickUp, "Extend Selfie Stick", Stick::Extending},
        {Radial::Down, StickDown, "Shorten Selfie Stick", Stick::Shortening}};
    for (const auto& [section, icon, label, stick] : sticks)
    {
        radial->SetIcon(section, m_icons[icon]);
        radial->SetLabel(section, label);
        // `stick` is captured by value, since the array it comes from is gone when `Init` returns.
        SetWhileSelected(
            *radial, section, Radial::Held, [this, stick] { m_stick = stick; }, stop);
    }
}

// The item offers the opposite of the state: with the camera on, it shows the icon and the text
// for turning it off.
void DroneDirectorToolLogic::ShowCameraItem(bool on)
{
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetIcon(Radial::Right, m_icons[on ? CameraOff : CameraOn]);
        radial->SetLabel(Radial::Right, on ? "Turn Studio Camera Off" : "Turn Studio Camera On");
    }
}

void DroneDirectorToolLogic::ToggleCamera()
{
    DroneCamera* drone = GetDrone();
    if (!drone)
        return;
    drone->SetDroneEnabled(!drone->GetIsDroneEnabled());
    ShowCameraItem(drone->GetIsDroneEnabled());
}

void DroneDirectorToolLogic::ToggleFocus()
{
    DroneCamera* drone = GetDrone();
    Radial* radial = m_tool->GetComponent<Radial>();
    if (!drone || !radial)
        return;
    // This is the mode before the switch, so going from the data to the user leaves the item
    // offering the data again.
    const bool onData = drone->GetFocusMode() == k_focusOnData;
    drone->SetFocusMode(onData ? k_focusOnUser : k_focusOnData);
    radial->SetIcon(Radial::Left, m_icons[onData ? FocusData : FocusUser]);
    radial->SetLabel(Radial::Left, onData ? "Focus On Data" : "Focus On User");
    MarkMenusDirty();
}

void DroneDirectorToolLogic::MarkMenusDirty() const
{
    if (DroneCamera* drone = GetDrone())
        drone->SetAreMenusDirty({true, true});
}

glm::vec3 DroneDirectorToolLogic::GetStickTip(const ControllerPtr& controller) const
{
    // Ahead is the controller's negative z: a stick of length 1 puts the tip at -1.07. The sum
    // with the controller's position is then taken into the world.
    const glm::vec4 ahead(0, 0, -(m_stickLength + k_tipReach), 1);
    return GetCore().GetVRWorldTransform()->TransformPoint(controller->position +
                                                           glm::vec3(controller->transform * ahead));
}

glm::vec3 DroneDirectorToolLogic::GetDropPoint(const ControllerPtr& controller) const
{
    return GetStickTip(controller) + k_dropRaise;
}

bool DroneDirectorToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return false;
    // Set before the checks below, because `Update` and the release go by this flag even when the
    // press switches nothing on.
    m_placing = true;
    DroneCamera* drone = GetDrone();
    // A press that chooses a radial item only carries the drone; with the grip held it carries the teleprompter.
    if (drone && !Hands::IsRadialMenuOpen(GetCore(), m_tool->IsRightHand()))
    {
        if (controller && Hands::IsPressed(*controller, Controller::Grip))
            GetCore().GetTeleprompter()->SetIsShown(true);
        else
            drone->SetShouldEnableDrone();
        MarkMenusDirty();
    }
    return true;
}

bool DroneDirectorToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return false;
    DroneCamera* drone = GetDrone();
    // The grip is read again at the release, so letting go of it before the trigger drops the
    // drone and not the teleprompter.
    if (controller && m_placing && Hands::IsPressed(*controller, Controller::Grip))
        GetCore().GetTeleprompter()->SetPosition(GetDropPoint(controller));
    else if (drone && controller && m_placing)
    {
        drone->SetDronePosition(GetDropPoint(controller));
        // The session hears of the drone only here, after its position is set; while it is
        // carried, `Update` moves it without sending.
        if (MultiplayerClient* client = GetCore().GetMultiplayerClient())
            client->UpdateDroneCameraTransform(drone->GetTransform());
    }
    MarkMenusDirty();
    ShowCameraItem(true);
    m_placing = false;
    return true;
}

void DroneDirectorToolLogic::OnPutAway()
{
    // Does the work of a release and of leaving a stick item, neither of which need have happened.
    // With `m_placing` left set, `Update` would go on carrying the drone without the trigger. The
    // stick keeps its length.
    m_placing = false;
    m_stick = Stick::Steady;
    m_pulseSeconds = 0;
}

/// The stick changes at its speed with a tick every `k_tickSeconds`, and ticks every frame at its limits.
void DroneDirectorToolLogic::ChangeStick(float seconds, const ControllerPtr& controller)
{
    if (m_stick == Stick::Steady)
        return;
    m_pulseSeconds += seconds;
    const bool shortening = m_stick == Stick::Shortening;
    // Only the limit in the direction of travel counts, so a stick at one end can still move back.
    // The check precedes the step, so the length may pass a limit by up to one frame's change:
    // 0.105 less 0.01 gives 0.095, and the next frame stops.
    const bool atLimit = shortening ? m_stickLength < k_shortestStick : m_stickLength > k_longestStick;
    if (atLimit)
        return Tick(controller);
    m_stickLength += (shortening ? -k_stickSpeed : k_stickSpeed) * seconds;
    // With frames of 0.05 s the third one brings 0.15 and ticks, after 0.075 of travel. The time
    // starts again from zero, without the 0.025 left over.
    if (m_pulseSeconds > k_tickSeconds)
    {
        Tick(controller);
        m_pulseSeconds = 0;
    }
}

void DroneDirectorToolLogic::DrawStick(const ControllerPtr& controller)
{
    Core& core = GetCore();
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    renderer.AddVertex(core.GetVRWorldTransform()->TransformPoint(controller->position), k_stickWidth, k_stickColor);
    renderer.AddVertex(GetStickTip(controller), k_stickWidth, k_stickColor);
    // The recording stands after both ends are added and before they are committed; keep this
    // order.
    if (UserGeometrySync* sync = core.GetUserGeometrySync())
        sync->RecordCylinders();
    renderer.CommitCylinders();
}

void DroneDirectorToolLogic::Update(float seconds)
{
    Core& core = GetCore();
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller || IsCapturingKeyFrames(core))
        return;
    // While the controller points at the open menus, the stick neither changes nor shows, and a
    // carried object stays where it is. `m_placing` is kept, so carrying resumes when the pointer
    // leaves.
    if (core.GetMenuStateMachine()->AreMenusOpen() &&
        core.GetVirtualDisplay()->GetIntersection(controller, true).distance > 0)
        return;

    ChangeStick(seconds, controller);
    // The radial menu shows the stick too, so that a change of length can be seen without placing
    // anything.
    if (m_placing || Hands::IsRadialMenuOpen(core, m_tool->IsRightHand()))
        DrawStick(controller);
    DroneCamera* drone = GetDrone();
    // Grip is read each frame, so pressing or releasing it midway changes which of the two follows
    // the tip.
    if (m_placing && Hands::IsPressed(*controller, Controller::Grip))
        core.GetTeleprompter()->SetPosition(GetDropPoint(controller));
    else if (m_placing && drone)
        drone->SetDronePosition(GetDropPoint(controller));
}
