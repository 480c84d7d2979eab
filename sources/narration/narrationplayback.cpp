// The per-frame step of the narration player: the countdown, following a session, replaying the records that are due,
// placing the viewer where the narration was recorded, the fades of a presentation, the spin and the menus.

#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"

#include "capture/capturemanager.h"
#include "capture/capturereciever.h"
#include "common/csharpcallback.h"
#include "core.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "foundation/meshset/meshset.h"
#include "hud/hud.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/datagram.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/stream/narrationstream.h"
#include "projects/baseproject.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/dronecamera.h"
#include "statesync/statebuffer.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrverify.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <numbers>

namespace
{
constexpr int k_countdownMessageMilliseconds = 1000;
/// A longer frame does not advance playback.
constexpr float k_longestFrameSeconds = 0.5f;
/// Playback waits for meshes still arriving once this much has been played.
constexpr float k_meshHoldSeconds = 0.5f;
// Compared with the distance between the narrator's head and the recorded viewer position, to tell
// a drone's view from the narrator's own.
constexpr float k_thirdPersonDistance = 0.05f;
constexpr float k_spinRadiansPerSecond = 0.5f;

// A null project, or one that is not a voxel project, has nothing to wait for. A mesh set that is
// not empty counts as meshes still arriving.
bool HasMeshesArriving(const BaseProject* project)
{
    const VoxelProject* volume = project ? BaseProject::ToVoxelProject(const_cast<BaseProject*>(project)) : nullptr;
    const std::shared_ptr<MeshSet> meshes = volume ? volume->GetMeshSetPtr() : nullptr;
    return meshes && !meshes->GetMeshes().empty();
}

/// The angle about z that turns the room's forward onto `look`, both seen from above.
float FacingAngle(const glm::vec3& look, const glm::mat4& room)
{
    // Both normalisations divide by a horizontal length, so the caller first checks `look` with
    // IsUsableLook. The cross product of the two unit vectors is the sine of the angle: from
    // forward (0, 1) to wanted (-1, 0) it is 1, a quarter turn counterclockwise. The clamp catches
    // rounding just past 1, where asin would return NaN.
    const glm::vec2 wanted = glm::normalize(glm::vec2(look));
    const glm::vec2 forward = glm::normalize(glm::vec2(room * glm::vec4(0, 0, -1, 0)));
    float angle = std::asin(glm::clamp(forward.x * wanted.y - forward.y * wanted.x, -1.0f, 1.0f));
    // asin covers only -90 to 90 degrees, so a look towards the back needs the supplement. A turn
    // of 120 degrees has the sine 0.87, for which asin gives 60, and 180 - 60 is 120 again.
    if (glm::dot(wanted, forward) < 0)
        angle = std::numbers::pi_v<float> - angle;
    return angle;
}

/// Whether a look direction can be followed: not zero, and not straight up or down.
bool IsUsableLook(const glm::vec3& look)
{
    return std::isfinite(look.x) && std::isfinite(look.y) && std::isfinite(look.z) &&
           glm::length(glm::vec2(look)) > 1e-6f;
}
} // namespace

// The order matters: the session's state is taken over before the playback step acts on it, and
// StepPlayback gets `seconds` by reference, so that a step which holds the clock makes Spin stand
// still as well. When it returns false, the spin, the menus and the callback are left out for this
// frame.
void NarrationPlayer::Update(float seconds)
{
    if (m_hideInterfacesFrames > 0)
        --m_hideInterfacesFrames;
    CountDown(seconds);
    FollowSession();
    // `m_reader` can be null here: FollowSession takes over a shared state without opening a
    // recording, which only StartPlayback does.
    if (IsReplaying() && m_reader && !StepPlayback(seconds))
        return;

    Spin(seconds);
    if (IsReplaying())
        m_core->GetMenuStateMachine()->SetMirrorMenuState(m_core->GetWorldState()->Values().narrationMenuState);
    if (m_playingCallback)
        m_playingCallback->PerformVoidCallback();
}

void NarrationPlayer::CountDown(float seconds)
{
    if (m_countdown <= 0)
        return;
    // Announces a number when the countdown leaves it: going from 3.0 to 2.98 shows 3, and from
    // 2.01 to 1.99 shows 2. Below 1 there is nothing more to show.
    if (m_countdown >= 1.0f && std::floor(m_countdown) != std::floor(m_countdown - seconds))
        m_core->GetHUD()->ShowMessage(" " + std::to_string(int(m_countdown)) + " ", k_countdownMessageMilliseconds);
    // The clamp makes the end exactly 0, the value that triggers the recording here and that
    // RecordWithCountdown takes for "no countdown running".
    m_countdown = std::max(m_countdown - seconds, 0.0f);
    if (m_countdown == 0)
        BeginRecording();
}

void NarrationPlayer::FollowSession()
{
    const MultiplayerClient& client = *m_core->GetMultiplayerClient();
    if (client.GetState() != m_lastClientState)
    {
        m_areMenusDirty = {true, true};
        m_lastClientState = client.GetState();
    }
    // A take that joining a session stopped still waits to be saved or discarded.
    if (client.GetState() != MultiplayerClient::Connected || m_state == Recorded)
        return;
    const auto shared = State(m_core->GetWorldState()->Values().narrationState);
    if (shared == m_state)
        return;
    // Set directly, since AnnounceState would send the state back to the session it has just come
    // from.
    m_state = shared;
    m_areMenusDirty = {true, true};
    if (shared == Idle)
        m_core->GetMenuStateMachine()->SetMirrorMenuState(0);
}

// Ends a finished playback, or advances the clock, replays what is due and places the viewer once.
// False tells Update to leave out the rest of the frame; the end of a playback returns true, so
// the frame goes on without it.
bool NarrationPlayer::StepPlayback(float& seconds)
{
    if (m_reader->IsAtEnd())
    {
        if (m_reader->IsDamaged() && !m_hasReportedDamage)
        {
            QZERROR("The narration '%s' is damaged after %.1f s, and ends there.", m_playingNarrationName.c_str(),
                    m_elapsedSeconds);
            m_hasReportedDamage = true;
        }
        PresentationManager& presentations = *m_core->GetPresentationManager();
        // Has to come before StopPlaying, which may run a callback that starts something new and
        // resets `m_elapsedSeconds`.
        if (presentations.GetState() == PresentationManager::Playing)
            presentations.SetElapsedSeconds(presentations.GetElapsedSeconds() + m_elapsedSeconds);
        // A film of a presentation goes on with its next item; the presentation ends it after the last.
        else if (m_core->GetKeyFrameManager()->GetIsCapturing())
        {
            if (const auto receiver = m_core->GetCaptureManager()->GetCaptureReceiver())
                receiver->SetEndTime(0);
            m_core->GetSupplementalFileManager()->SetDisplayImage({});
        }
        StopPlaying();
        return true;
    }
    // While paused the clock stands still, so no further records fall due, but the steps below
    // still run.
    if (m_state == Playing && !AdvanceClock(seconds))
        return false;
    if (!ReplayDueRecords())
        return false;

    // Fast forward has served this step's clock and lasts no longer unless it is pressed again.
    if (m_isFastForwardPressed)
    {
        m_timeMultiplier = 1.0f;
        m_isFastForwardPressed = false;
    }
    // StartPlayback sets `m_lastViewerPosition` to zero, so the viewer is placed as soon as a
    // replayed record has brought another position, and once per playback.
    if (!m_hasAppliedViewerPosition &&
        glm::vec3(m_core->GetWorldState()->Values().narrationViewerPosition) != m_lastViewerPosition)
    {
        PlaceViewer();
        // Takes another step from the new place without letting time pass. It does not place the
        // viewer again: either `m_hasAppliedViewerPosition` is now set, or a restore has ended the
        // playback and dropped `m_reader`.
        Update(0);
    }
    return true;
}

// Returns false during the fade-out, so that no record is replayed before the old projects are
// closed. `seconds` belongs to the caller: zeroing it holds the fades and the spin together with
// the playback clock.
bool NarrationPlayer::AdvanceClock(float& seconds)
{
    const BaseProject* project = m_core->GetProject();
    const bool isPlaced = project && project->GetTransformation()->GetTransform() != glm::mat4(1);
    const bool isWaitingForMeshes = isPlaced &&
                                    (HasMeshesArriving(project) || HasMeshesArriving(m_core->GetAttachedProject())) &&
                                    m_elapsedSeconds > k_meshHoldSeconds;
    if (isWaitingForMeshes || seconds > k_longestFrameSeconds)
        seconds = 0;

    // A film that is being captured gets neither fade, and its projects are not closed here.
    if (!m_core->GetKeyFrameManager()->GetIsCapturing())
    {
        HUD& hud = *m_core->GetHUD();
        if (m_fadeOutTimer > 0)
        {
            m_fadeOutTimer = std::max(m_fadeOutTimer - seconds, 0.0f);
            // Opacity grows by 1 per second and then stays at 1: a quarter of a second into the
            // fade it is 0.25.
            hud.SetFadeOpacity(std::min(k_fadeSeconds - m_fadeOutTimer, 1.0f));
            if (m_fadeOutTimer > 0)
                return false;
            MenuStateMachine& menus = *m_core->GetMenuStateMachine();
            while (!menus.IsAtRoot() && menus.GetCurrentState())
                menus.PopState();
            // The projects close at the end of the fade-out, after the menus are back at their
            // root. The clock starts with the next frame, during the fade-in.
            m_core->CloseProjects();
            m_fadeInTimer = k_fadeSeconds;
            return false;
        }
        if (m_fadeInTimer > 0)
        {
            m_fadeInTimer = std::max(m_fadeInTimer - seconds, 0.0f);
            // Stays at 1 until the last second and then falls with the timer, to 0.25 when a
            // quarter of a second is left.
            hud.SetFadeOpacity(std::min(m_fadeInTimer, 1.0f));
        }
    }
    m_elapsedSeconds += seconds * m_timeMultiplier;
    return true;
}

bool NarrationPlayer::ReplayDueRecords()
{
    // A slow frame or fast forward can make several records due at once; they are replayed in
    // order.
    while (const std::optional<Narration::Record> record = m_reader->TakeDue(m_elapsedSeconds))
    {
        if (m_isRedubbingAudio)
            RedubAudioBuffer(ZR::FileHandle::ViewOf(record->entries), m_redubStream, record->time,
                             int(record->entries.size()));
        ReplayRecord(*record);
        // The last record has been replayed: the next update ends the playback.
        if (m_reader->IsAtEnd())
            return false;
    }
    return true;
}

// In a session a record is sent out as updates and not applied to the local world state here;
// outside one it is applied directly.
void NarrationPlayer::ReplayRecord(const Narration::Record& record)
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    if (client.GetState() == MultiplayerClient::Connected)
    {
        // The prefix counts towards the 1400 bytes of a packet, so entries longer than 1400 -
        // `k_prefixBytes` go out as fragments. An empty record sends nothing.
        if (record.entries.size() + Multiplayer::k_prefixBytes > size_t(s_maxPacketSize))
        {
            ZR::FileHandle entries = ZR::FileHandle::ViewOf(record.entries);
            client.WritePendingPacketFragments(entries, true);
        }
        else if (!record.entries.empty())
        {
            UDPPacketHeader header;
            header.type = StateUpdate;
            Network::Packet packet = Multiplayer::MakeDatagram(header, record.entries);
            client.PushUpdatePacket(packet);
        }
        return;
    }

    StateSync::WorldState* world = m_core->GetWorldState();
    const bool isWhole = Narration::ForEachEntry(
        record.entries,
        [world](ZR::FileHandle& entries) { StateProcessorRegister::ProcessState(world, entries, false); },
        [](uint32_t, std::string_view) {});
    QZCHECK(isWhole, "Unknown state processor type");
    world->m_isDirty = true;
}

// In a session the viewer's own camera stays where it is, and only the bookkeeping below is done.
// A restore goes further: it sets the drone and the tools and then ends the playback.
void NarrationPlayer::PlaceViewer()
{
    const StateSync::WorldState& world = *m_core->GetWorldState();
    const glm::vec3 recorded = world.Values().narrationViewerPosition;
    glm::vec3 position = recorded;
    glm::vec3 look = world.Values().narrationViewerLookDirection;
    const bool isInSession = m_core->GetMultiplayerClient()->GetState() == MultiplayerClient::Connected;
    ZR::Camera& camera = *m_core->GetCamera();
    if (look == glm::vec3(0) && isInSession)
        look = camera.GetDirection();
    const glm::mat4& narratorHead = world.Values().headTransforms[0];
    // A restore puts the viewer into the narrator's head, since the recorded viewer may have been
    // a drone. Column 3 of the transform is the position, and column 2 points backwards, hence the
    // minus.
    if (m_isRestoringState)
    {
        position = glm::vec3(narratorHead[3]);
        look = -glm::vec3(narratorHead[2]);
    }

    if (!isInSession)
    {
        ZR::VRWorldTransform& room = *m_core->GetVRWorldTransform();
        if (m_core->GetVRSelector()->ShouldUseVirtualDisplay())
        {
            // A vertical or zero look keeps the room's turn.
            if (IsUsableLook(look))
                room.SetRotation(FacingAngle(look, room.GetRoomMatrix()));
            // Shifts the room by what the head is short of its goal: with translation 2, head at 3
            // and goal 10 on one axis, the translation becomes 9. The head position is read after
            // the turn, so that the shift allows for it.
            room.SetTranslation(room.GetTranslation() + position - room.GetHeadPosition());
            camera.SetPosition(room.GetTrackedPosition());
            const glm::mat4 turned = room.GetMatrix();
            camera.SetUp(glm::vec3(turned * glm::vec4(0, 1, 0, 0)));
            camera.SetDirection(glm::vec3(turned * glm::vec4(0, 0, -1, 0)));
        }
        else
        {
            // Without a virtual display the room is not turned; the camera takes the look itself,
            // or keeps its direction if the look is zero or not finite.
            room.SetRotation(0);
            if (glm::length(look) > 0 && std::isfinite(glm::length(look)))
                camera.SetDirection(look);
            room.SetTranslation(position);
            camera.SetPosition(room.GetTrackedPosition());
        }
        camera.UpdateView();
    }

    m_hasAppliedViewerPosition = true;
    m_lastViewerPosition = recorded;
    // EmitCurrentState records the drone's position while the drone is enabled and the head's
    // otherwise, so a gap between the two positions means a drone's view.
    m_isThirdPerson = glm::distance(glm::vec3(narratorHead[3]), recorded) > k_thirdPersonDistance;
    if (!m_isRestoringState)
        return;

    DroneCamera* drone = m_core->GetDroneCamera();
    if (m_isThirdPerson)
    {
        // The drone gets the recorded position and look; `position` and `look` hold the narrator's
        // head by now.
        drone->SetDronePosition(recorded);
        drone->SetFocusPoint(recorded + glm::vec3(world.Values().narrationViewerLookDirection));
    }
    drone->SetDroneEnabled(m_isThirdPerson);
    MenuStateMachine& menus = *m_core->GetMenuStateMachine();
    const StateSync::UserStrings right = world.m_buffer.GetSlot(StateSync::Sections::SecondToolNames);
    const StateSync::UserStrings left = world.m_buffer.GetSlot(StateSync::Sections::FirstToolNames);
    // Entry 0 is the narrator's, as in `headTransforms`. An empty name leaves the selected tool as
    // it is.
    if (!right.empty() && !right[0].empty())
        menus.SelectTool(true, right[0]);
    if (!left.empty() && !left[0].empty())
        menus.SelectTool(false, left[0]);
    // Comes last, because it clears `m_isThirdPerson`, which the drone settings above depend on.
    StopPlaying();
}

// Turns the project about the vertical axis through its own origin: the translation is taken out,
// the rest rotated, and the translation put back. Otherwise the project would circle the world's
// origin. At 0.5 radians per second a full turn takes about 12.6 seconds.
void NarrationPlayer::Spin(float seconds)
{
    StateSync::WorldValues& values = m_core->GetWorldState()->Values();
    if (!values.spinData)
        return;
    glm::mat4 turned = values.projectTransformation;
    const glm::vec3 origin(turned[3]);
    turned[3] = glm::vec4(0, 0, 0, turned[3].w);
    values.projectTransformation = glm::translate(glm::mat4(1), origin) *
                                   glm::rotate(glm::mat4(1), -k_spinRadiansPerSecond * seconds, glm::vec3(0, 0, 1)) *
                                   turned;
}
