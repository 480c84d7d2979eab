/*
 * Records a user's actions into a stream, keeps the take as a narration file, and plays, trims,
 * redubs or restores such narrations. A take goes from Idle through Recording to Recorded, where
 * it waits to be saved or discarded; a playback goes from Idle to Playing, may alternate with
 * Paused, and ends in Idle. `m_stream` serves both: it holds the take during recording and the
 * records that `m_reader` consumes during playback. The methods here set a playback up and tear it
 * down, while Update, called once per frame, replays the records and runs the countdown to a
 * recording.
 */
#include "narration/narrationplayer.h"

#include "application/useruploads.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/formats/preview.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "hud/hud.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustate.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/stream/narrationstream.h"
#include "platform/process.h"
#include "presentations/presentationmanager.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "stage/dronecamera.h"
#include "statesync/statebuffer.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrvr/idevice.h"

#include <cstring>
#include <ctime>

namespace
{
constexpr float k_countdownSeconds = 3.0f;
// Update takes one off per frame, so the interfaces stay out of the first frames of a take, while
// its preview is requested.
constexpr int k_hideInterfacesFrames = 2;
constexpr int k_savePromptMilliseconds = 2000;
// A mask, not a bit index: skybox 2 with the floor kept is recorded as 2 ^ 8 = 10.
constexpr int k_skyboxKeepFloorBit = 8;
constexpr glm::ivec2 k_previewSize{160, 90};
/// Stands for "no project" in a recording.
const std::string k_noProject = "\n";
constexpr const char* k_narrationExtension = ".qzn";
/// How much later than its whole seconds of duration a narration's last record may be.
constexpr double k_recordTimeSlackSeconds = 2.0;

void PerformCallback(CSharpCallback* callback)
{
    if (callback)
        callback->PerformVoidCallback();
}

/// A recording with no records is as good as none.
bool HasRecords(const ZR::FileHandle& recording)
{
    return recording.GetFile() && recording.Valid() && recording.GetSize() > 0;
}

ProjectIO::DBAccessor DatabaseOf(const VoxelProject& project) { return project.GetProjectFile().GetDBAccessor(); }

// Null is accepted, so callers can pass a cast that failed or an attached project that does not
// exist.
void ReloadAnnotationsOf(VoxelProject* project)
{
    if (!project)
        return;
    const ProjectIO::DBAccessor db = DatabaseOf(*project);
    project->GetCountingPointManager()->InjectDB(db);
    project->GetOnionTrackingManager()->InjectDB(db);
    project->GetMeasuringToolManager()->InjectDB(db);
    project->GetDecoratorToolManager()->InjectDB(db);
    project->GetDrawingManager()->InjectDB(db);
    project->GetLabelManager()->InjectDB(db);
}
} // namespace

bool IsFollowingWorldState(const Core& core)
{
    return IsFollowingWorldState(*core.GetMultiplayerClient(), *core.GetNarrationPlayer());
}

NarrationPlayer::NarrationPlayer(Core* core) : m_core(core) {}

// The preview receiver's callback captures `this`, so a receiver still waiting for its frame has
// to be withdrawn. `m_previewReceiver` does not own it and serves only for comparison, so that a
// receiver somebody else has installed meanwhile stays.
NarrationPlayer::~NarrationPlayer()
{
    CaptureManager* capture = m_core ? m_core->GetCaptureManager() : nullptr;
    if (capture && m_previewReceiver && capture->GetCaptureReceiver().get() == m_previewReceiver)
        capture->SetReciever(nullptr);
}

// Recording

void NarrationPlayer::RecordWithCountdown(std::string name)
{
    // A countdown that is already running keeps its time and its name. Whether recording is
    // possible is decided only when it ends, in BeginRecording.
    if (m_countdown != 0)
        return;
    m_countdown = k_countdownSeconds;
    m_recordingName = std::move(name);
}

bool NarrationPlayer::BeginRecording()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // Recording runs through the multiplayer client itself, so a client that is busy with a
    // session cannot be used.
    if (m_state != Idle || client.GetState() == MultiplayerClient::Connected ||
        client.GetState() == MultiplayerClient::Paused)
    {
        QZERROR("NarrationPlayer is in wrong state for recording.");
        return false;
    }

    // The name travels as the path of the stream, where GetCurrentRecordingName finds it again
    // when the take is saved.
    m_stream = ZR::FileHandle(new ZR::MemoryFileAppenable(), m_recordingName);
    // Must be cleared before EmitCurrentState, which already adds the image on display.
    m_requiredSupplementalFiles.clear();
    // A client left discovering would keep its clock, and the recording would start late.
    if (client.GetState() == MultiplayerClient::Discovering)
        client.Deinit();
    client.Init();
    // The client has to write to the stream before EmitCurrentState sends its updates, or the take
    // would begin without its starting scene.
    client.Record(m_stream);
    m_state = Recording;

    EmitCurrentState();
    RequestPreview();
    m_hideInterfacesFrames = k_hideInterfacesFrames;
    return true;
}

// Writes the whole scene as it is at the start. A playback outside a session begins with a reset
// world state, so whatever is not recorded here or changed later in the take would be missing from
// it.
void NarrationPlayer::EmitCurrentState()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    const RoomManager& room = *m_core->GetRoom();

    const std::string image = m_core->GetSupplementalFileManager()->GetDisplayImageName();
    RequireSupplementalFile(image);
    // Only the name is recorded, with an empty file. The image itself is listed among the required
    // files that are saved with the narration.
    client.UpdateSupplementalImage(image, ZR::FileHandle::CreateInMemory());

    client.UpdateAvatarEmotion(uint8_t(ConfigManager::GetIntVariable("avatarEmotion")));
    client.UpdateUserColor(ConfigManager::GetIntVariable("avatarColorARGB"));
    client.UpdateIsRoomOn(room.GetRoomVisibilityState());
    client.UpdateSkyboxID(ConfigManager::GetIntVariable("skyboxID") ^
                          (room.GetKeepTVandFloor() ? k_skyboxKeepFloorBit : 0));
    const MenuState* menu = m_core->GetMenuStateMachine()->GetCurrentState();
    client.UpdateNarrationMenuState(uint16_t(menu ? uint8_t(menu->GetMenuId()) : 0));
    client.UpdateRoomBrightnessValue(ConfigManager::GetFloatVariable("roomBrightness"));
    client.UpdateAutoBrightness(ConfigManager::GetBoolVariable("useAutoRoomBrightness"));
    client.UpdateConferenceTableID(room.GetTableMode());
    client.UpdateChairCount(uint8_t(room.GetChairCount()));
    client.UpdateUserAvatarInfo(ConfigManager::GetStringVariable("avatarGlbURL"),
                                uint8_t(ConfigManager::GetIntVariable("avatarGlbVersion")), true);
    const float cutDistance = ConfigManager::GetFloatVariable("surfaceCutOffset");
    const bool cutMeshes = ConfigManager::GetBoolVariable("cutMesh");
    client.UpdateMeshCutDistance(cutDistance);
    client.UpdateCutMeshes(cutMeshes);
    StateSync::WorldValues& values = m_core->GetWorldState()->Values();
    // The cut settings are also set in the local world state, besides going to the client.
    values.meshCutDistance = cutDistance;
    values.cutMeshes = cutMeshes;
    client.UpdateCutplaneAngleOffset(ConfigManager::GetFloatVariable("cutplaneAngleOffset"));
    if (const auto device = m_core->GetVRSelector()->GetVR())
        client.UpdateHardwareType(uint8_t(device->GetHeadsetType()));

    EmitProject(m_core->GetProject(), false);
    EmitProject(m_core->GetAttachedProject(), true);

    const DroneCamera* drone = m_core->GetDroneCamera();
    if (drone && drone->GetIsDroneEnabled())
    {
        // PlaceViewer compares this position with the narrator's head to find out whether the take
        // was seen through the drone.
        client.UpdateNarrationViewerPosition(drone->GetDronePosition());
        client.UpdateNarrationViewerLookDirection(glm::normalize(drone->GetFocusPoint() - drone->GetDronePosition()));
    }
    else
    {
        client.UpdateNarrationViewerPosition(m_core->GetVRWorldTransform()->GetHeadPosition());
        client.UpdateNarrationViewerLookDirection(m_core->GetCamera()->GetDirection());
    }
}

// Records the name first and then what belongs to that project, so that a replay meets them in the
// same order. The main project is recorded with its annotations and spin, the attached one
// without.
void NarrationPlayer::EmitProject(BaseProject* project, bool isAttached)
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    if (!project)
    {
        // That no main project was open is recorded explicitly, and FinishRestoring recognises it.
        // A missing attached project leaves no entry.
        if (!isAttached)
            client.UpdateOpenedProject(k_noProject);
        return;
    }
    isAttached ? client.UpdateAttachedProject(project->GetProjectName())
               : client.UpdateOpenedProject(project->GetProjectName());
    ProjectEntries entries(*project);
    entries.SetTransform(project->GetTransformation()->GetTransform());
    project->ShareProjectSettings();

    // Palette and frames exist for voxel projects only; for other kinds these entries are left
    // out.
    VoxelProject* volume = BaseProject::ToVoxelProject(project);
    if (volume)
    {
        entries.SetPalette(volume->GetRenderSchemes()->GetCurrentPaletteID(), volume->GetRenderSchemes()->GetRaster());
        entries.SetFrame(volume->GetCurrentFrameId());
        entries.SetPlaying(volume->IsPlaying());
    }
    if (isAttached)
        return;

    DecoratorToolManager& decorations = *project->GetDecoratorToolManager();
    client.UpdateArrowDecorations(decorations.GetArrowContainer());
    client.UpdateBoxDecorations(decorations.GetBoxContainer());
    project->GetCountingPointManager()->SyncCountingPoints();
    client.UpdateSpinData(project->GetRotateZ());
    client.UpdateLabels(project->GetLabelManager()->GetPlacedLabels());
    client.UpdateLengthMeasurements(project->GetMeasuringToolManager()->GetLengthMeasurements());
    client.UpdateAngleMeasurements(project->GetMeasuringToolManager()->GetAngleMeasurements());
}

// The picture comes later, through the callback, which then turns thumbnail capture off again.
// Until then the capture manager holds the receiver and the player keeps a plain pointer to it.
void NarrationPlayer::RequestPreview()
{
    CaptureManager& capture = *m_core->GetCaptureManager();
    capture.SetIsThumbnailCapture(true);
    auto receiver = std::make_shared<CaptureCallbackReceiver>(k_previewSize, false, [this](Raster frame) {
        m_core->GetCaptureManager()->SetIsThumbnailCapture(false);
        m_preview = EncodePreview(frame.MirrorY());
        // The pointer is dropped with the frame, so that the destructor cannot compare against a
        // receiver that is gone.
        m_previewReceiver = nullptr;
    });
    // Must be taken before the move below, which leaves `receiver` empty.
    m_previewReceiver = receiver.get();
    capture.SetReciever(std::move(receiver));
}

bool NarrationPlayer::StopRecording()
{
    if (m_state != Recording)
    {
        QZERROR("NarrationPlayer is in wrong state to stop recording.");
        return false;
    }
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // The projects and the time are read before the client is disconnected and shut down.
    const std::set<std::string> projects = client.GetRecordedProjects();
    m_requiredProjects.assign(projects.begin(), projects.end());
    // Cuts off the fraction: a take of 12.9 seconds is stored as 12, though its last record may be
    // stamped 12.9. Playback therefore allows `k_recordTimeSlackSeconds` on top, here up to 14.
    m_recordedDuration = int(client.GetTime());
    client.Disconnect();
    client.Deinit();

    ReloadAnnotationsOf(BaseProject::ToVoxelProject(m_core->GetProject()));
    ReloadAnnotationsOf(m_core->GetAttachedProject());
    m_core->GetHUD()->ShowMessage("Select \"Save\" or \"Delete\"", k_savePromptMilliseconds);
    m_state = Recorded;
    return true;
}

void NarrationPlayer::SaveRecording()
{
    if (m_state != Recorded)
    {
        QZERROR("NarrationPlayer is in wrong state to save a recording.");
        return;
    }
    std::string name = GetCurrentRecordingName();
    // The name becomes a file name, so one that is not plain is replaced by a time stamp.
    if (!ZR::IsPlainFileName(name))
        name = GetTimeStampFilename();
    const boost::filesystem::path saved = m_core->GetNarrationLibrary()->CreateNarrationFile(
        m_core->GetBuildNumber(), name, m_stream, m_recordedDuration, m_requiredProjects,
        std::vector<std::string>(m_requiredSupplementalFiles.begin(), m_requiredSupplementalFiles.end()), m_preview);
    // An empty path means that no file was written, and then there is nothing to upload.
    if (!saved.empty())
        UserUploads::UploadInBackground(m_core->GetUploadServices(), saved.string(), ZR::Location::ProgramData,
                                        saved.filename().string());
    ClearRecording();
    m_areMenusDirty = {true, true};
}

void NarrationPlayer::DiscardRecording()
{
    if (m_state != Recorded)
    {
        QZERROR("NarrationPlayer is in wrong state to discard a recording.");
        return;
    }
    ClearRecording();
}

// Lets go of the stream and the preview, so that the next take starts without them, and returns to
// Idle.
void NarrationPlayer::ClearRecording()
{
    m_stream = {};
    m_preview = {};
    AnnounceState(Idle);
}

// The files form a set, so an image shown several times is listed once. An empty name stands for
// no image and is ignored.
void NarrationPlayer::RequireSupplementalFile(std::string name)
{
    if (!name.empty())
        m_requiredSupplementalFiles.insert(std::move(name));
}

std::string NarrationPlayer::GetCurrentRecordingName() { return m_stream.GetPath().string(); }

std::string NarrationPlayer::GetTimeStampFilename()
{
    const std::tm now = Platform::GetLocalTime();
    char text[100];
    // Runs from year to second with fixed widths, so that sorting by name sorts by time. It is
    // built of digits, hyphens and underscores only.
    std::strftime(text, sizeof(text), "%Y-%m-%d_%H-%M-%S", &now);
    return text;
}

bool NarrationPlayer::InterfacesShouldHide() { return m_state == Recording && m_hideInterfacesFrames > 0; }

// Changes the local and the shared state together. In a session FollowSession copies the shared
// state back into `m_state`, so a change made to `m_state` alone would soon be undone.
void NarrationPlayer::AnnounceState(State state)
{
    m_state = state;
    m_core->GetMultiplayerClient()->UpdateNarrationState(uint8_t(state));
}

// Playback

bool NarrationPlayer::Play(std::string name) { return PlayNamed(std::move(name), false); }

// Plays the narration only until its viewer position is known. PlaceViewer then sets up the view
// and the tools and stops the playback, which leaves the restored scene standing.
bool NarrationPlayer::RestoreState(std::string name) { return PlayNamed(std::move(name), true); }

// Serves both a normal playback and a restore. A recording in progress or a playing presentation
// refuses it, whereas a running playback is stopped for it. The new file is read and checked
// before any member of a paused playback is replaced.
bool NarrationPlayer::PlayNamed(std::string name, bool isRestore)
{
    // Refused or not, a restore must not go on being applied by the frame loop.
    const auto refuse = [this] {
        m_isRestoringState = false;
        return false;
    };
    if (m_core->GetPresentationManager()->GetState() == PresentationManager::Playing)
    {
        QZERROR("Unable to play narration because a presentation is playing.");
        return refuse();
    }
    if (m_state == Recording)
    {
        QZERROR("NarrationPlayer is in wrong state for playing.");
        return refuse();
    }
    // The playback before stops as itself: a restore's end there would take its world state for the new one's.
    if (m_state == Playing)
        StopPlaying();
    if (isRestore)
        m_isRestoringState = true;

    // A refusal keeps a paused playback or an unsaved take as it was, so that a later trim, redub or save still
    // has its own recording.
    NarrationFile narration = ReadNarrationFile(name);
    if (!HasRecords(narration.narration.recording))
    {
        QZERROR("Recording named '%s' not found. Not playing.", name.c_str());
        return refuse();
    }
    // The paused redub may just have rewritten this very narration.
    if (EndPausedRedub() && name == m_playingNarrationName)
        if (NarrationFile redubbed = ReadNarrationFile(name); HasRecords(redubbed.narration.recording))
            narration = std::move(redubbed);
    // `m_narration` keeps the whole file besides the stream, since TrimRemaining and FinishRedub
    // swap its recording and write it back under `m_playingNarrationName`.
    m_narration = std::move(narration);
    m_stream = m_narration.narration.recording;
    m_isPresentationPlayback = false;
    m_playingNarrationName = name;
    m_timeMultiplier = 1.0f;
    // Reads from `m_stream`, which therefore has to be set by now.
    StartPlayback(m_narration.narration.narrationDurationSeconds);
    if (VoxelProject* project = m_core->GetCurrentProject())
        project->GetDrawingManager()->InjectDB(DatabaseOf(*project));
    PerformCallback(m_playCallback);
    return true;
}

bool NarrationPlayer::PlayPresentation(const PresentationFile::Narration& narration)
{
    // Unlike PlayNamed, this refuses while a narration is playing. A paused one is replaced, after
    // its redub has been written.
    if (m_state == Recording || m_state == Playing)
    {
        QZERROR("NarrationPlayer is in wrong state for playing.");
        return false;
    }
    if (!HasRecords(narration.narrationRecording))
    {
        QZERROR("Recording named '%s' not found. Not playing.", narration.narrationName.c_str());
        return false;
    }
    EndPausedRedub();
    m_stream = narration.narrationRecording;
    // The presentation's recording may have been played before, which leaves its position at the
    // end.
    m_stream.Seek(0);
    // There is no narration file behind this playback, so the flag makes trimming and redubbing
    // refuse to write one.
    m_isPresentationPlayback = true;
    m_playingNarrationName = narration.narrationName;
    // AdvanceClock first fades out and closes the projects, then sets the fade-in timer itself. A
    // fade-in left from before is cancelled.
    m_fadeOutTimer = k_fadeSeconds;
    m_fadeInTimer = 0;
    StartPlayback(narration.narrationDurationSeconds);
    return true;
}

// Common to narrations and presentations; `m_stream` must already stand at its first record.
// Fades, names and the restore flag are left to the callers.
void NarrationPlayer::StartPlayback(int durationSeconds)
{
    MenuStateMachine& menus = *m_core->GetMenuStateMachine();
    while (!menus.IsAtProjectRoot() && !menus.IsAtRoot() && menus.GetCurrentState())
        menus.PopState();

    // A record stamped after the narration's end would hold the playback for ever.
    m_reader = std::make_unique<Narration::RecordReader>(m_stream, double(durationSeconds) + k_recordTimeSlackSeconds);
    m_hasReportedDamage = false;
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    client.SetIsNarrationPlaying(true);
    m_elapsedSeconds = 0;
    AnnounceState(Playing);
    // In a session the world state is shared with others and stays as it is. Outside one the
    // replayed records build it up from nothing.
    if (client.GetState() != MultiplayerClient::Connected)
        m_core->GetWorldState()->Reset();
    m_hasAppliedViewerPosition = false;
    // Zero stands for "no position yet": StepPlayback places the viewer once the world state holds
    // something else.
    m_lastViewerPosition = glm::vec3(0);
}

// The reader, the stream and the elapsed time stay as they are, so ResumePlaying only has to
// change the state back.
bool NarrationPlayer::PausePlaying()
{
    if (m_state != Playing)
    {
        QZERROR("Must be playing to pause. Not pausing.");
        return false;
    }
    AnnounceState(Paused);
    return true;
}

bool NarrationPlayer::ResumePlaying()
{
    if (m_state != Paused)
    {
        QZERROR("Must be paused to resume. Not resuming.");
        return false;
    }
    AnnounceState(Playing);
    return true;
}

// Keeps what has been played and cuts the rest, then writes the shorter recording over the
// narration's file and ends the playback.
bool NarrationPlayer::TrimRemaining()
{
    if (m_state != Paused)
    {
        QZERROR("Must be paused to trim narration. Not trimming.");
        return false;
    }
    if (m_isPresentationPlayback)
    {
        QZERROR("A presentation's narration is not trimmed.");
        return false;
    }
    // Playback consumes `m_stream`, so its position separates what was played from the rest: at
    // byte 600 of 1000 the first 600 are kept.
    const std::string_view played = m_stream.GetView().substr(0, m_stream.Tell());
    ZR::FileHandle trimmed(new ZR::MemoryFileAppenable(), m_playingNarrationName);
    trimmed.Write(played.data(), played.size());
    m_narration.narration.recording = trimmed;
    // Whole seconds again: a trim at 41.7 seconds stores 41, and the slack allowed in
    // StartPlayback covers the remainder.
    m_narration.narration.narrationDurationSeconds = int32_t(m_elapsedSeconds);
    // Must be written before StopPlaying, which clears both the narration and its name.
    m_core->GetNarrationLibrary()->UpdateNarrationFile(m_narration, m_playingNarrationName);
    // Without this, StopPlaying would finish the redub and write its stream, including the part
    // just cut off, over the trimmed file.
    m_isRedubbingAudio = false;
    StopPlaying();
    m_areMenusDirty = {true, true};
    return true;
}

// Serves the natural end of a playback, a stop by the user, a trim and the end of a restore. The
// mirrored menu is cleared even when nothing is playing and the method returns false.
bool NarrationPlayer::StopPlaying()
{
    m_core->GetMenuStateMachine()->SetMirrorMenuState(0);
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    client.UpdateNarrationMenuState(0);
    if (!IsReplaying())
    {
        QZERROR("NarrationPlayer is in wrong state to stop playing.");
        return false;
    }
    // Has to run first, since it needs the stream, the narration and the name that are cleared
    // below.
    if (m_isRedubbingAudio)
        FinishRedub();

    m_playingNarrationName.clear();
    m_fadeOutTimer = m_fadeInTimer = 0;
    m_core->GetHUD()->SetFadeOpacity(0);
    m_narration = NarrationFile();
    m_stream = {};
    m_reader.reset();
    m_hasAppliedViewerPosition = m_isThirdPerson = false;
    AnnounceState(Idle);
    client.SetIsNarrationPlaying(false);
    client.UpdateUserAvatarInfo("", 0, true);

    // A restore leaves its scene standing and shows the recorded image; an ordinary playback
    // resets the slide index instead.
    if (m_isRestoringState)
        FinishRestoring();
    else
        m_core->GetSupplementalFileManager()->SetSlideIndex(-1);
    // Called last, when the player is idle again, so that the callback finds it ready for another
    // playback.
    PerformCallback(m_stopCallback);
    return true;
}

void NarrationPlayer::FinishRestoring()
{
    const StateSync::WorldState& world = *m_core->GetWorldState();
    m_core->GetSupplementalFileManager()->SetDisplayImage("supplemental/" + world.m_supplementalImageName);

    // An open project has to have the recorded name. With none open, both the explicit "no
    // project" entry and an empty slot match.
    const auto matches = [](const std::string& recorded, const BaseProject* open) {
        return open ? recorded == open->GetProjectName() : recorded == k_noProject || recorded.empty();
    };
    // The flag is cleared only when both projects agree with the recording. Otherwise it stays
    // set, and the restore still counts as unfinished.
    if (matches(world.m_buffer.GetSlot(StateSync::Sections::OpenedProject), m_core->GetProject()) &&
        matches(world.m_buffer.GetSlot(StateSync::Sections::AttachedProject), m_core->GetAttachedProject()))
        m_isRestoringState = false;
}

// A fraction from 0 to 1, measured in bytes and not in time: 250 of 1000 bytes give 0.25. Without
// a stream, or with an empty one, it is 0, which also avoids dividing by zero.
float NarrationPlayer::GetPlaybackPercentage()
{
    if (!m_stream.GetFile() || m_stream.GetSize() == 0)
        return 0;
    return float(m_stream.Tell()) / float(m_stream.GetSize());
}

// Redubbing

void NarrationPlayer::SetIsRedubbingAudio(bool redubbing)
{
    // Each start begins with an empty stream, so nothing of an earlier attempt gets into the new
    // one.
    if (redubbing)
        m_redubStream = ZR::FileHandle(new ZR::MemoryFileAppenable(), m_recordingName);
    // Switching off only ends the copying. The narration's file is written by FinishRedub, which
    // runs only while this flag is still set.
    m_isRedubbingAudio = redubbing;
}

void NarrationPlayer::UpdateAudioBuffer(const void* data, size_t bytes, double timestamp)
{
    if (!data)
        return;
    // Input longer than the buffer is cut to the buffer's size.
    std::memcpy(m_audioBuffer.data(), data, std::min(bytes, m_audioBuffer.size()));
    // The same audio may be handed over more than once; the time stamp makes it count as new only
    // the first time, so that it is not recorded twice.
    if (timestamp != m_lastAudioTimestamp)
    {
        m_lastAudioTimestamp = timestamp;
        m_hasNewAudio = true;
    }
}

// Copies one replayed record into the redub with its old voice left out, then adds the new voice
// under the same time stamp.
void NarrationPlayer::RedubAudioBuffer(ZR::FileHandle record, ZR::FileHandle redub, double time, int length)
{
    const std::string_view bytes = record.GetView();
    // The length is clamped to what the record holds: a negative one gives an empty record, and
    // one that is too large gives the whole.
    const Narration::Record entries{time, bytes.substr(0, std::min(bytes.size(), size_t(std::max(length, 0))))};
    // The null world state means that the entries are only read, to find where each one ends.
    // Applying them is the business of ReplayRecord.
    Narration::CopyWithoutVoice(
        entries, redub, [](ZR::FileHandle& stream) { StateProcessorRegister::ProcessState(nullptr, stream, false); });
    record.Seek(0);
    // New audio is written once. If three records fall due in one frame, the first takes the voice
    // and the other two are copied without one.
    if (m_hasNewAudio)
    {
        Narration::AppendVoiceRecord(
            redub, time,
            std::span(reinterpret_cast<const int16_t*>(m_audioBuffer.data()), m_audioBuffer.size() / sizeof(int16_t)));
        m_hasNewAudio = false;
    }
}

// Completes the redubbed stream and writes it over the narration's file. `m_stream` must still
// stand where playback stopped, and the narration and its name must still be set.
void NarrationPlayer::FinishRedub()
{
    // Cleared first, so that a later StopPlaying does not finish the same redub again; this also
    // holds for a presentation, where nothing is written.
    m_isRedubbingAudio = false;
    if (m_isPresentationPlayback)
    {
        QZERROR("A presentation's narration is not redubbed.");
        return;
    }
    // A redub stopped early keeps what was not yet played as it was.
    Narration::CopyRemaining(m_stream, m_redubStream);
    // The stream stands at its end after the writing, and from here on it serves as the
    // narration's recording.
    m_redubStream.Seek(0);
    m_narration.narration.recording = m_redubStream;
    m_core->GetNarrationLibrary()->UpdateNarrationFile(m_narration, m_playingNarrationName);
}

// True means that a redub has ended, not that a file has changed, since FinishRedub writes nothing
// for a presentation. PlayNamed uses the answer to read a narration again that may just have been
// rewritten.
bool NarrationPlayer::EndPausedRedub()
{
    if (m_state != Paused || !m_isRedubbingAudio)
        return false;
    FinishRedub();
    return true;
}

void NarrationPlayer::RecordVideo()
{
    if (m_state != Playing)
    {
        QZERROR("NarrationPlayer must be playing to record a video.");
        return;
    }
    // The narration's name becomes the film's name, and a name taken from a presentation has not
    // been checked before.
    if (!ZR::IsPlainFileName(m_playingNarrationName))
    {
        QZERROR("A narration named '%s' cannot name a video.", m_playingNarrationName.c_str());
        return;
    }
    StartNumberedKeyFrameFilm(*m_core, m_playingNarrationName);
}

// Narration files

NarrationFile NarrationPlayer::ReadNarrationFile(std::string name)
{
    const std::string file = name + k_narrationExtension;
    NarrationLibrary& library = *m_core->GetNarrationLibrary();
    // Failures are logged and answered with an empty narration. PlayNamed recognises it by its
    // missing records, and the getters below pass on its default values.
    if (!library.HasFile(file))
    {
        QZERROR("Narration Library does not contain file '%s'", file.c_str());
        return {};
    }
    NarrationFile narration;
    try
    {
        const ZR::FileHandle handle = LibraryFiles::Open(LibraryFiles::Locate(library.GetPathFromFilename(file)));
        // Thrown so that a missing file takes the same way out as one that cannot be parsed.
        if (!handle.Valid())
            throw std::runtime_error("missing");
        ZRSerialisation::Read(handle, narration);
    }
    catch (const std::exception&)
    {
        QZERROR("Failed to open selected qzn file");
        return {};
    }
    // Parsing may leave the recording at another position, while StartPlayback expects it at the
    // first record.
    narration.narration.recording.Seek(0);
    return narration;
}

// Names come without their extension, which ReadNarrationFile appends again.
std::vector<std::string> NarrationPlayer::GetRecordingNames()
{
    std::vector<std::string> names;
    for (const fs::path& file : m_core->GetNarrationLibrary()->GetFiles())
        names.push_back(file.stem().string());
    return names;
}

// Like the two getters after it, this reads the whole file on every call, recording included.
int32_t NarrationPlayer::GetRecordingDurationSeconds(std::string name)
{
    return ReadNarrationFile(std::move(name)).narration.narrationDurationSeconds;
}

std::vector<std::string> NarrationPlayer::GetRecordingRequiredProjects(std::string name)
{
    return ReadNarrationFile(std::move(name)).projectNames;
}

std::vector<std::string> NarrationPlayer::GetRecordingRequiredSupplementalFiles(std::string name)
{
    return ReadNarrationFile(std::move(name)).supplementaryFilePaths;
}

// Four bytes for the count, then each string with its own length: "ab" and "cde" take 4 + 6 + 7 =
// 17 bytes.
uint64_t NarrationPlayer::GetSerializedSize(const std::vector<std::string>& strings)
{
    uint64_t size = sizeof(int32_t);
    for (const std::string& string : strings)
        size += GetSerializedSize(string);
    return size;
}

// Four bytes of length and then the characters without a terminator, so "ab" takes 6.
uint64_t NarrationPlayer::GetSerializedSize(const std::string& string) { return sizeof(int32_t) + string.size(); }

void NarrationPlayer::PerformVolumeCallback() { PerformCallback(m_volumeCallback); }
