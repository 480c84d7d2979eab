/*
 * Connects the trigger and the radial menu to the KeyFrameManager. Init binds the menu's sections;
 * the arrows only set the run's direction, and Update turns the time gathered since into cursor
 * steps. The trigger and the lower section share RecordKeyFrame. Update also compares the shown
 * on/off state with the manager's, so a switch made elsewhere reaches the radial menu.
 */
#include "toolchain/tools/keyframe/keyframetoollogic.h"

#include "core.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/radialsetup.h"
#include "toolchain/tools/keyframe/keyframetoolmenuhandler.h"

namespace
{
using Radial = RadialMenuComponent;

// In the order of the Icon enum, whose values index m_icons; a new icon must take the same place
// in both.
constexpr const char* k_iconFiles[] = {"show.pvr", "hide.pvr", "next_icon.pvr", "previous_icon.pvr",
                                       "captureButton.pvr"};

const bool k_registered = ToolchainRegistry::Register<KeyFrameToolLogic>("KeyFrameToolLogic");
} // namespace

KeyFrameToolLogic::~KeyFrameToolLogic() = default;

KeyFrameManager* KeyFrameToolLogic::GetKeyFrames() const { return GetCore().GetKeyFrameManager(); }

void KeyFrameToolLogic::Init(const pugi::xml_node&)
{
    LoadIcons(m_icons, k_iconFiles);

    Radial* radial = m_tool->GetComponent<Radial>();
    if (!radial)
        return;
    radial->SetLabel(Radial::Centre, "Cancel");
    radial->SetCallback(Radial::Up, Radial::Activated, [this] { ToggleFrames(); });
    m_shownActive = GetKeyFrames() && GetKeyFrames()->GetAreKeyFramesActive();
    ShowActiveState(m_shownActive);
    radial->SetItem(Radial::Down, m_icons[Capture], "Copy Previous Keyframe", [this] { RecordKeyFrame(true); });

    // Leaving an arrow stops the run; without this the cursor would go on after the thumb has
    // moved away.
    const auto stop = [this] { m_run = Run::Still; };
    const std::pair<Radial::Section, Run> runs[] = {{Radial::Right, Run::Forward}, {Radial::Left, Run::Backward}};
    for (const auto& [section, run] : runs)
        SetWhileSelected(
            *radial, section, Radial::Entered, [this, run] { StartRun(run); }, stop);
    radial->SetIcon(Radial::Right, m_icons[Next]);
    radial->SetLabel(Radial::Right, "Increase Place On Timeline");
    radial->SetIcon(Radial::Left, m_icons[Previous]);
    radial->SetLabel(Radial::Left, "Decrease Place On Timeline");
}

void KeyFrameToolLogic::ShowActiveState(bool active)
{
    if (Radial* radial = m_tool->GetComponent<Radial>())
    {
        radial->SetIcon(Radial::Up, m_icons[active ? Hide : Show]);
        radial->SetLabel(Radial::Up, active ? "Turn Off Frames" : "Turn On Frames");
    }
}

void KeyFrameToolLogic::ToggleFrames()
{
    KeyFrameManager* keyFrames = GetKeyFrames();
    if (!keyFrames)
        return;
    keyFrames->SetAreKeyFramesActive(!keyFrames->GetAreKeyFramesActive());
    // Read back from the manager rather than assumed, so the menu shows the state that really
    // holds.
    m_shownActive = keyFrames->GetAreKeyFramesActive();
    ShowActiveState(m_shownActive);
}

bool KeyFrameToolLogic::CanRecord() const
{
    const KeyFrameManager* keyFrames = GetKeyFrames();
    return keyFrames && !keyFrames->GetIsCapturing() && GetCore().GetProject();
}

bool KeyFrameToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger || !CanRecord())
        return false;
    RecordKeyFrame(false);
    RefreshMenu();
    return true;
}

/// A key frame of the whole world state at the cursor, without a spin. With `previousCamera` it takes the viewpoint of
/// the key frame before the cursor, and adds nothing if there is none.
void KeyFrameToolLogic::RecordKeyFrame(bool previousCamera)
{
    if (!CanRecord())
        return;
    Core& core = GetCore();
    KeyFrameManager& keyFrames = *GetKeyFrames();
    keyFrames.SetAreKeyFramesActive(true);

    core.GetProject()->ShareProjectSettings();
    if (VoxelProject* attached = core.GetAttachedProject())
        attached->ShareProjectSettings();

    // The spin is cleared before the key frame is added, as the recorded world state would
    // otherwise carry a spin set for an earlier one.
    if (MultiplayerClient* client = core.GetMultiplayerClient())
    {
        client->UpdateRotationCount(0);
        client->UpdateRotationDirection(glm::vec3(0));
        client->UpdateRotationPoint(glm::vec3(0));
    }
    if (previousCamera)
        keyFrames.SetUsePrevCamera(true);
    keyFrames.GetKeyFrameTrack(KeyFrameManager::MovieTrack)->AddWorldStateKeyFrame(keyFrames.GetTime(), 0, true);
    keyFrames.SetAreMenusDirty(true, true);
}

void KeyFrameToolLogic::StartRun(Run run)
{
    m_run = run;
    // Update adds to this time while nothing runs as well, so without the reset a new run would
    // begin with a leap.
    m_runSeconds = 0;
}

int KeyFrameToolLogic::TakeRunStep()
{
    if (m_run == Run::Still || m_runSeconds <= k_runStepSeconds)
        return 0;
    // After 0.12 s this gives 2 steps, or 200 ms of the movie, and leaves 0.02 s for the next
    // call. Keeping the rest makes the speed independent of the frame rate.
    const int steps = int(m_runSeconds * k_runStepsPerSecond);
    m_runSeconds -= float(steps) * k_runStepSeconds;
    return (m_run == Run::Forward ? steps : -steps) * k_stepMilliseconds;
}

void KeyFrameToolLogic::Update(float seconds)
{
    KeyFrameManager* keyFrames = GetKeyFrames();
    if (!keyFrames)
        return;
    if (m_shownActive != keyFrames->GetAreKeyFramesActive())
    {
        // The two differ here, so flipping the flag makes it equal to the manager's.
        m_shownActive = !m_shownActive;
        ShowActiveState(m_shownActive);
    }

    m_runSeconds += seconds;
    const int step = TakeRunStep();
    const int time = keyFrames->GetTime() + step;
    // Runs in each frame, also with a step of zero, when the manager gets its own time back.
    if (m_moveMode)
        keyFrames->SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, time);
    else
        keyFrames->SetTime(time, false);
    if (step != 0)
        RefreshMenu();
}

void KeyFrameToolLogic::RefreshMenu()
{
    // The menu component is optional; without it the tool still records and moves the cursor.
    if (auto* menu = m_tool->GetComponent<KeyFrameToolMenuHandler>())
        menu->RefreshTimeline();
}
