/*
 * Turns widget events and the narration player's state into calls on the player, the library, the
 * presentation manager and the audio scene. Events arrive by action name through one handler
 * table, and handlers that change what the browser should show just set a dirty flag. The
 * per-frame update reads the player's state anew, restyles the controls, advances the delete hold
 * and rebuilds the list last, so several changes in a frame cost one rebuild. The selection, a
 * name plus a flag for presentations, is shared by nearly all of these steps. Some player flags
 * come in pairs, one for each hand's menu, and a menu must clear its own without losing the
 * other's.
 */
#include "toolchain/tools/narrator/narratortoolmenuhandler.h"

#include "audio/scene/audioscene.h"
#include "capture/capturemanager.h"
#include "capture/capturereciever.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "presentations/presentationmanager.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/narrator/narratortoollogic.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <algorithm>

using ZR::BasicEvents::GUIAction;
using ZR::BasicEvents::GUIPress;

namespace
{
// The call matters for its side effect during static initialisation: it enters the class in the
// registry under this name. The bool just gives the call a place to run.
const bool k_registered = ToolchainRegistry::Register<NarratorToolMenuHandler>("NarratorToolMenuHandler");

// These names must match the actor names in the layout. Most lookups below tolerate a missing
// actor, so a mismatch would show as a control that does nothing rather than as an error.
constexpr const char* k_layout = "NarratorToolMenu.xml";
constexpr const char* k_backButton = "BackButton";
constexpr const char* k_filterCheckBox = "filter_opened_projects_checkbox";
constexpr const char* k_volumeSlider = "volume_slider";
constexpr const char* k_volumeValue = "volume_value";
constexpr const char* k_volumeSetting = "narratorVolume";

// The same string names the hold in the constructor, the press that starts it and the release that
// cancels it, so it is kept in one constant.
constexpr const char* k_deleteAction = "recording_delete_current";
constexpr const char* k_deleteProgress = "delete_current_recording_progress";
constexpr float k_deleteSeconds = 2;
/// The voice source that narrations are played through.
constexpr int k_narrationVoice = 0;

/// The look of a control, enabled or not, for its button and its background.
struct Palette
{
    const char* on;
    const char* off;
    const char* backgroundOn;
    const char* backgroundOff;
};

// The four strings are colour variable names, in the order on, off, background on, background off.
// Paint looks them up at each call, so no colour value is stored here.
constexpr Palette k_red{"RedSolid", "InactiveLightGray", "RedButton", "TransparentGray"};
constexpr Palette k_accent{"AccentSolid", "InactiveLightGray", "AccentDarker", "TransparentGray"};
// Null backgrounds are allowed because the delete control has no background actor, and Style then
// skips the second Paint.
constexpr Palette k_delete{"RedButton", "TransparentGray", nullptr, nullptr};

// One control's actor names and its colours. The palette is held by reference, so it must outlive
// the table, as the namespace constants do.
struct Control
{
    const char* button;
    const char* background;
    const Palette& palette;
};

// Indexes k_controls, so the two lists must keep the same order. An entry inserted in just one of
// them would style the wrong widgets from that point on.
enum ControlIndex
{
    CaptureControl,
    StopControl,
    TrimControl,
    DeleteControl,
    PausePlayControl,
    RecordAudio,
    RestoreStateControl,
    RecordVideoControl,
};

const Control k_controls[] = {
    {"recording_capture_button", "capture_background", k_red},
    {"recording_stop_button", "recording_stop_background", k_red},
    {"trim_remaining_button", "trim_remaining_background", k_red},
    {"delete_current_recording_button", nullptr, k_delete},
    {"recording_pause_play_checkbox", "recording_pause_play_background", k_accent},
    {"record_audio_button", "record_audio_background", k_red},
    {"restore_state_button", "restore_state_background", k_accent},
    {"record_video_button", "record_video_background", k_red},
};

// StyleControls indexes this by the player's state value, so the order must follow the State
// enumeration, and a new state needs a name here as well as a case there.
constexpr const char* k_stateNames[] = {"IDLE", "RECORDING", "PLAYING", "PAUSED", "CONFIRM"};
constexpr const char* k_stateText = "<b><c#FFFFFF88>%s</c></b>";

// Sets the enabled flag and the colour together, so that look and behaviour agree. A missing actor
// or a null colour name leaves both untouched, which lets a layout omit a control.
void Paint(GUIActor* actor, bool enabled, const char* on, const char* off)
{
    if (!actor || !on)
        return;
    actor->SetEnabled(enabled);
    actor->SetColor(GUILoader::GetInstance().GetColorVariable(enabled ? on : off));
}

// Applies one control's palette to its button and, where it has one, its background. Both get the
// same enabled flag.
void Style(GUIActor& menu, ControlIndex index, bool enabled)
{
    const Control& control = k_controls[index];
    Paint(menu.FindActor(control.button), enabled, control.palette.on, control.palette.off);
    if (control.background)
        Paint(menu.FindActor(control.background), enabled, control.palette.backgroundOn, control.palette.backgroundOff);
}

/// Which controls a state offers.
struct Offer
{
    bool stop = false, capture = false, trim = false, remove = false;
    bool playback = false, playing = false;
};

// A paused session still counts as a session. StyleControls uses this to withhold the capture
// button while the client is connected or paused.
bool IsInSession(const MultiplayerClient& client)
{
    return client.GetState() == MultiplayerClient::Connected || client.GetState() == MultiplayerClient::Paused;
}
} // namespace

// Maps action names to member functions. It is a static member because the handlers are private.
// OnMenuEvent searches it from the top and takes the first match, so each action should appear
// once. The entry for "recording_deleted" answers the event that the other hand's DeleteSelected
// posts.
const std::pair<const char*, NarratorToolMenuHandler::Handler> NarratorToolMenuHandler::k_handlers[] = {
    {"recording_pause_play", &NarratorToolMenuHandler::PausePlay},
    {"recording_capture", &NarratorToolMenuHandler::Capture},
    {"recording_stop", &NarratorToolMenuHandler::Stop},
    {"trim_remaining", &NarratorToolMenuHandler::Trim},
    {"redub_audio", &NarratorToolMenuHandler::Redub},
    {k_deleteAction, &NarratorToolMenuHandler::ReleaseDelete},
    {"selected_recording", &NarratorToolMenuHandler::SelectRecording},
    {"selected_presentation", &NarratorToolMenuHandler::SelectPresentation},
    {"recording_deleted", &NarratorToolMenuHandler::MarkListDirty},
    {"record_video", &NarratorToolMenuHandler::RecordVideo},
    {"narration_rootfolder", &NarratorToolMenuHandler::ToggleFolder},
    {"narration_subfolder", &NarratorToolMenuHandler::OpenSubfolder},
    {"previous_dir", &NarratorToolMenuHandler::OpenParentFolder},
    {"presentation_folder", &NarratorToolMenuHandler::TogglePresentations},
    {"filter_opened_projects", &NarratorToolMenuHandler::SwitchFilter},
    {"change_volume", &NarratorToolMenuHandler::ChangeVolume},
    {"restore_state", &NarratorToolMenuHandler::RestoreState},
};

// The row template is loaded once here instead of at each rebuild. The hold's run callback
// captures this, which is sound because the hold is a member and ends with the handler.
NarratorToolMenuHandler::NarratorToolMenuHandler(Tool* tool)
    : ToolMenuHandler(tool),
      m_buttonTemplate(GUILoader::GetInstance().LoadDOC(RecordingList::k_rowLayout)),
      m_deleteHold({{.action = k_deleteAction,
                     .progress = k_deleteProgress,
                     .seconds = [] { return k_deleteSeconds; },
                     .run = [this](int) { return DeleteSelected(); }}})
{
}

NarratorToolMenuHandler::~NarratorToolMenuHandler() = default;

NarrationPlayer& NarratorToolMenuHandler::Player() const { return *GetCore().GetNarrationPlayer(); }

// Clears both halves of the selection, since the flag has no meaning without a name.
void NarratorToolMenuHandler::ClearSelection()
{
    m_selectedName.clear();
    m_selectedIsPresentation = false;
}

// Brings a freshly loaded menu in line with state that outlives it: the filter flag kept in this
// object and the volume kept in the configuration. If no menu is present, the root is returned as
// it is and neither the gain nor the list flag is touched.
std::unique_ptr<GUIActor> NarratorToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!m_menu)
        return root;
    SetChecked(*m_menu, k_filterCheckBox, m_filterOpenedProjects);
    const float volume = ConfigManager::GetFloatVariable(k_volumeSetting);
    GetCore().GetAudioScene()->SetUserGain(k_narrationVoice, volume);
    ShowVolume(volume);
    // The new layout's list has to be filled again, which the next Update does.
    m_listDirty = true;
    return root;
}

// Looks the action up in the table and calls the member function found there. Actions without an
// entry are ignored.
void NarratorToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    const auto found = std::ranges::find_if(k_handlers, [&](const auto& entry) { return event.action == entry.first; });
    if (found != std::end(k_handlers))
        (this->*found->second)(event);
}

/// The delete button's hold starts on its press, and only while it may delete.
void NarratorToolMenuHandler::OnMenuPress(const GUIPress& event)
{
    if (event.action == k_deleteAction && IsDeleteEnabled())
        m_deleteHold.Press(event.action, event.argument, event.pointer);
}

// One button serves three purposes by state: start the selection when idle, pause when playing,
// resume when paused. When idle with nothing selected it does nothing, and the remaining states
// fall to the default and are ignored.
void NarratorToolMenuHandler::PausePlay(const GUIAction&)
{
    switch (Player().GetState())
    {
    case NarrationPlayer::Idle:
        if (!m_selectedName.empty())
            PlayNarrationOrPresentation(GetCore(), m_selectedName, m_selectedIsPresentation);
        return;
    case NarrationPlayer::Playing:
        Player().PausePlaying();
        return;
    case NarrationPlayer::Paused:
        Player().ResumePlaying();
        return;
    default:
        return;
    }
}

// Starts a countdown to a new recording under a freshly chosen name, but only from idle. In the
// Recorded state the press is passed over quietly, while any other state fails the check.
void NarratorToolMenuHandler::Capture(const GUIAction&)
{
    const State state = Player().GetState();
    if (state == NarrationPlayer::Idle)
        Player().RecordWithCountdown(ChooseRecordingName(GetCore()));
    else
        QZCHECK(state == NarrationPlayer::Recorded, "Cannot start recording in current state.");
}

// Ends whatever the player is doing. A finished recording becomes the selection and marks the list
// for a rebuild, so its row can appear. Playback is stopped through the shared StopPlayback
// helper, both from playing and from paused.
void NarratorToolMenuHandler::Stop(const GUIAction&)
{
    switch (Player().GetState())
    {
    case NarrationPlayer::Idle:
        QZCHECK(false, "Cannot stop recording while idle.");
        return;
    case NarrationPlayer::Recording:
        // The name is read while the recording is still running, before StopRecording changes the
        // player's state.
        m_selectedName = Player().GetCurrentRecordingName();
        Player().StopRecording();
        m_listDirty = true;
        return;
    case NarrationPlayer::Playing:
        StopPlayback(GetCore());
        // Playback may be driving a key frame capture at the same time. In that case the capture
        // receiver, if there is one, has its end time set to 0 and the display image is replaced
        // by an empty one.
        if (GetCore().GetKeyFrameManager()->GetIsCapturing())
        {
            if (const std::shared_ptr<CaptureReciever> receiver = GetCore().GetCaptureManager()->GetCaptureReceiver())
                receiver->SetEndTime(0);
            GetCore().GetSupplementalFileManager()->SetDisplayImage({});
        }
        return;
    case NarrationPlayer::Paused:
        StopPlayback(GetCore());
        return;
    case NarrationPlayer::Recorded:
        return;
    }
}

// Skipped for a selected presentation, in keeping with StyleControls, which ties trimming to the
// library's own recordings.
void NarratorToolMenuHandler::Trim(const GUIAction&)
{
    if (!m_selectedIsPresentation)
        Player().TrimRemaining();
}

/// Replaces the voice of the selected recording as it plays.
void NarratorToolMenuHandler::Redub(const GUIAction&)
{
    // The redubbing flag is set after Play has succeeded, so a recording that fails to start does
    // not leave the player marked as redubbing.
    if (IsRecordingSelected() && Player().Play(m_selectedName))
        Player().SetIsRedubbingAudio(true);
}

/// A release before the hold has run its time, by the pointer that pressed.
void NarratorToolMenuHandler::ReleaseDelete(const GUIAction& event)
{
    // Both tests are needed: another pointer released over the button must not cancel a hold it
    // did not start, and a release with no hold running has nothing to cancel.
    if (m_deleteHold.IsHeld(k_deleteAction) && event.pointer == m_deleteHold.GetHeldPointer())
        m_deleteHold.CancelAll(m_menu);
}

// Name and flag are set together, so a presentation chosen earlier cannot leave its flag on a
// recording. The list is rebuilt after each selection.
void NarratorToolMenuHandler::SelectRecording(const GUIAction& event)
{
    m_selectedName = event.argument;
    m_selectedIsPresentation = false;
    m_listDirty = true;
}

void NarratorToolMenuHandler::SelectPresentation(const GUIAction& event)
{
    m_selectedName = event.argument;
    m_selectedIsPresentation = true;
    m_listDirty = true;
    // Hands the presentation's name to the manager for its project check at selection time, before
    // anything is played.
    GetCore().GetPresentationManager()->CheckProjects(event.argument);
}

void NarratorToolMenuHandler::MarkListDirty(const GUIAction&) { m_listDirty = true; }

// Playback has to start before its video can be recorded, so each branch calls RecordVideo after
// its own play call returned true. If a recording fails to play, the second condition is tested
// but fails on the presentation flag, so nothing further happens.
void NarratorToolMenuHandler::RecordVideo(const GUIAction&)
{
    if (m_selectedName.empty())
        return;
    if (!m_selectedIsPresentation && Player().Play(m_selectedName))
        Player().RecordVideo();
    else if (m_selectedIsPresentation && GetCore().GetPresentationManager()->PlayPresentation(m_selectedName))
        GetCore().GetPresentationManager()->RecordVideo(m_selectedName);
}

void NarratorToolMenuHandler::ToggleFolder(const GUIAction&)
{
    m_narrationFolderOpen = !m_narrationFolderOpen;
    m_listDirty = true;
}

// The event carries the whole path of the folder, which replaces the current one instead of being
// appended to it. The list is scrolled to the top because the old offset belonged to another
// folder's rows.
void NarratorToolMenuHandler::OpenSubfolder(const GUIAction& event)
{
    m_currentFolder = boost::filesystem::path(event.argument);
    if (GUIActor* back = m_menu ? m_menu->FindActor(k_backButton) : nullptr)
        back->SetVisible(true);
    ScrollListToTop();
    m_listDirty = true;
}

// Goes up one level and stops at the root. From "narration/demo" the parent is "narration", which
// equals the root, so the back button is hidden; a further call returns at once.
void NarratorToolMenuHandler::OpenParentFolder(const GUIAction&)
{
    if (m_currentFolder == k_rootFolder)
        return;
    m_currentFolder = m_currentFolder.parent_path();
    m_listDirty = true;
    if (GUIActor* back = m_menu ? m_menu->FindActor(k_backButton) : nullptr)
        back->SetVisible(m_currentFolder != k_rootFolder);
    ScrollListToTop();
}

void NarratorToolMenuHandler::TogglePresentations(const GUIAction&)
{
    m_presentationsOpen = !m_presentationsOpen;
    m_listDirty = true;
}

// Takes the filter from the checkbox itself, and a missing checkbox counts as unfiltered. The
// selection is dropped because the selected row may not be in the newly filtered list.
void NarratorToolMenuHandler::SwitchFilter(const GUIAction&)
{
    const GUIActor* box = m_menu ? m_menu->FindActor(k_filterCheckBox) : nullptr;
    m_filterOpenedProjects = box && box->GetChecked();
    m_listDirty = true;
    ClearSelection();
}

// Applies the slider's value to the narration voice, updates the label and stores the setting that
// LoadMenu reads back. The player's volume callback runs just for events flagged as clicks.
void NarratorToolMenuHandler::ChangeVolume(const GUIAction& event)
{
    const float volume = event.value0;
    GetCore().GetAudioScene()->SetUserGain(k_narrationVoice, volume);
    ShowVolume(volume);
    ConfigManager::SetFloatVariable(k_volumeSetting, volume);
    if (event.isClick)
        Player().PerformVolumeCallback();
}

void NarratorToolMenuHandler::RestoreState(const GUIAction&)
{
    if (IsRecordingSelected())
        Player().RestoreState(m_selectedName);
}

// Sets the slider and its text, so a change from outside the menu moves both. The label has one
// decimal: a volume of 1.5 reads "1.5x".
void NarratorToolMenuHandler::ShowVolume(float volume)
{
    if (!m_menu)
        return;
    if (auto* slider = m_menu->FindActor<Slider>(k_volumeSlider))
        slider->SetValue(volume);
    SetValueLabel(*m_menu, k_volumeValue, ZR::Format("%.1fx", volume));
}

void NarratorToolMenuHandler::ScrollListToTop()
{
    if (auto* list = m_menu ? m_menu->FindActor<ScrollWindow>(RecordingList::k_list) : nullptr)
        list->SetScrollOffset(0);
}

// The order matters. The dirty checks, the styling and the delete hold can each mark the list, so
// the rebuild comes last and picks up their changes in the same frame.
void NarratorToolMenuHandler::Update(float seconds)
{
    FollowProjectsAndMenusDirty();
    StyleControls(Player().GetState());
    m_deleteHold.Update(m_menu, seconds, *m_tool);
    ShowBackButton();
    FollowVolume();
    // The menu is tested first, so without one the flag is not consumed and the rebuild waits
    // until a menu exists.
    if (m_menu && std::exchange(m_listDirty, false))
        RebuildList();
}

/// The list follows a project being closed, and the player's request to refresh it; the first flag is the right
/// hand's.
void NarratorToolMenuHandler::FollowProjectsAndMenusDirty()
{
    const bool hasProject = GetCore().GetProject() != nullptr;
    if (m_hadProject && !hasProject)
        m_listDirty = true;
    else
    {
        // This is a local copy of both hands' flags, and the reference below picks this hand's.
        // Changing it has no effect on the player until the whole pair is written back, with the
        // other hand's flag as it was read.
        std::pair<bool, bool> dirty = Player().GetAreMenusDirty();
        bool& mine = m_tool->IsRightHand() ? dirty.first : dirty.second;
        if (std::exchange(mine, false))
        {
            // The request is consumed in every state, but it marks the list only when the player
            // is idle.
            m_listDirty |= Player().GetState() == NarrationPlayer::Idle;
            Player().SetAreMenusDirty(dirty);
        }
    }
    m_hadProject = hasProject;
}

// Works out from the player's state what each control offers, then styles them all in one go. For
// example, paused in a library recording gives stop, play, trim, redub, restore and record video,
// while capture and delete stay off. An unknown state returns before the name lookup, which would
// otherwise read past the table.
void NarratorToolMenuHandler::StyleControls(State state)
{
    Offer offer;
    switch (state)
    {
    case NarrationPlayer::Idle:
        offer.playback = offer.remove = !m_selectedName.empty();
        offer.capture = !IsInSession(*GetCore().GetMultiplayerClient());
        break;
    case NarrationPlayer::Recording:
        // Repeated each frame, so the selection follows the recording being made even when it was
        // not started from this menu.
        m_selectedName = Player().GetCurrentRecordingName();
        m_selectedIsPresentation = false;
        offer.stop = true;
        break;
    case NarrationPlayer::Playing:
        offer.stop = offer.playback = offer.playing = true;
        break;
    case NarrationPlayer::Paused:
        offer.stop = offer.playback = true;
        // A presentation's narrations are its file's, not the library's.
        offer.trim = GetCore().GetPresentationManager()->GetState() != PresentationManager::Playing;
        break;
    case NarrationPlayer::Recorded:
        break;
    default:
        QZERROR("Unhandled state in NarratorToolMenuHandler::Update()");
        return;
    }
    if (m_menu)
    {
        GUIActor& menu = *m_menu;
        Style(menu, StopControl, offer.stop);
        Style(menu, CaptureControl, offer.capture);
        Style(menu, TrimControl, offer.trim);
        Style(menu, DeleteControl, offer.remove && !m_selectedIsPresentation);
        // Redubbing and restoring need a recording that is idle or paused. A presentation or
        // running playback rules them out, while recording a video below is open to presentations
        // too.
        const bool editable = offer.playback && !offer.playing && !m_selectedIsPresentation;
        Style(menu, PausePlayControl, offer.playback);
        // The checkbox shows the player's state, not its last click, so it is corrected here when
        // playback stops by itself.
        SetChecked(menu, k_controls[PausePlayControl].button, offer.playing);
        Style(menu, RecordAudio, editable);
        Style(menu, RestoreStateControl, editable);
        Style(menu, RecordVideoControl, offer.playback && !offer.playing);
        SetLabel(menu, "state_description", ZR::Format(k_stateText, k_stateNames[state]));
    }
    // Catches a recording that went straight to idle between two frames, whatever ended it.
    // Styling without a menu still reaches this, so the flag waits for the next menu.
    if (state == NarrationPlayer::Idle && m_previousState == NarrationPlayer::Recording)
        m_listDirty = true;
    m_previousState = state;
}

// The same condition under which StyleControls enables the delete button; the two must change
// together.
bool NarratorToolMenuHandler::IsDeleteEnabled() const
{
    return Player().GetState() == NarrationPlayer::Idle && IsRecordingSelected();
}

/// Removes the selected recording from the library, and tells the other hand's menu and the host.
bool NarratorToolMenuHandler::DeleteSelected()
{
    NarrationLibrary& library = *GetCore().GetNarrationLibrary();
    const boost::filesystem::path path = library.GetPathFromFilename(m_selectedName + ".qzn");
    if (path.empty() || !library.RemoveFile(path))
        return true;
    m_listDirty = true;
    m_selectedName.clear();
    // The event goes to the opposite hand's group because this menu has already marked its own
    // list.
    const uint8_t otherHand = m_tool->IsRightHand() ? ZR::EVENT_GROUP_LEFT_HAND : ZR::EVENT_GROUP_RIGHT_HAND;
    GetCore().GetEventManager()->Post(GUIAction{.action = "recording_deleted", .isClick = false}, otherHand);
    library.NarrationDeletedFromVR();
    return true;
}

// Runs each frame, so a newly loaded menu gets the right visibility without a folder change. The
// comparison ignores case.
void NarratorToolMenuHandler::ShowBackButton()
{
    if (GUIActor* back = m_menu ? m_menu->FindActor(k_backButton) : nullptr)
        back->SetVisible(!ZR::EqualsIgnoringCase(m_currentFolder.string(), k_rootFolder));
}

/// The host may change the volume; each hand's menu clears only its own flag, the first the right hand's.
void NarratorToolMenuHandler::FollowVolume()
{
    // Suppose both flags are set: the right hand's menu writes back false and true, and the left
    // hand's then writes false and false. Clearing both at once would leave the second menu with
    // the old volume.
    const auto [first, second] = Player().GetShouldUpdateVolumeSlider();
    if (!first && !second)
        return;
    ShowVolume(GetCore().GetAudioScene()->GetUserGain(k_narrationVoice));
    if (m_tool->IsRightHand())
        Player().SetShouldUpdateVolumeSlider(false, second);
    else
        Player().SetShouldUpdateVolumeSlider(first, false);
}
