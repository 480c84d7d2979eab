/*
 * Runs the clock in milliseconds that the intro and movie tracks share, and makes the scene follow
 * it. Update either applies the active track and advances the clock, or draws the movie's key
 * frames for editing. Changing the time also refreshes the total length and loads the matching
 * frames of time series. Around a capture, the volumes' stride and foveation are saved, overridden
 * and later put back.
 */
#include "keyframes/keyframemanager.h"

#include "application/viewerplacement.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "keyframes/cameratrack.h"
#include "keyframes/worldstatetrack.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/dronecamera.h"
#include "vrselector/vrselector.h"

namespace
{
/// The playback rounds the time it stops at down to this.
constexpr int k_stopGridMs = 100;
/// The share of the timeline kept free after its last key frame.
constexpr float k_totalTimeMargin = 0.05f;

// For example, 1234 on a grid of 100 gives 1200.
int RoundDown(int time, int grid) { return time - time % grid; }

bool UsesHighDataQuality() { return ConfigManager::GetBoolVariable("useHighDataQuality"); }

/// The frame of a time series that belongs to `time`; negative before its start.
int FrameAt(const VoxelProject& project, int time) { return int(project.GetFrameHzValue() * float(time) * 0.001f); }

void ShowFrame(VoxelProject& project, int frame, int frameCount)
{
    // A time past the end wraps round, so frame 130 of 60 shows frame 10. The test on the count
    // also keeps the modulo from dividing by zero.
    if (frame >= 0 && frameCount > 0)
        project.LoadFrame(frame % frameCount, true);
}

/// The sampling stride of the project's current render, if it has one.
RenderSchemes::Render::FloatParameter* FindStride(VoxelProject& project)
{
    RenderSchemes& schemes = *project.GetRenderSchemes();
    return schemes.GetRender(schemes.GetCurrentRenderID())->FindFloat("Performance");
}
} // namespace

KeyFrameManager::KeyFrameManager(Core* core) : m_core(core)
{
    m_tracks.push_back(std::make_shared<CameraTrack>(core));
    m_tracks.push_back(std::make_shared<WorldStateTrack>(core));
    CreateRotationHandle();
}

KeyFrameManager::~KeyFrameManager() = default;

WorldStateTrack& KeyFrameManager::GetWorldStateTrack() const
{
    // The cast is unchecked, so MovieTrack must go on naming the WorldStateTrack added in the
    // constructor.
    return static_cast<WorldStateTrack&>(GetTrack(MovieTrack));
}

void KeyFrameManager::SetPlayIntroSequence(bool on)
{
    m_playIntroSequence = on;
    if (!on)
        m_time = 0;
}

void KeyFrameManager::SetPlayKeyFrameSequence(bool on)
{
    m_playKeyFrameSequence = on;
    if (!on)
        m_time = RoundDown(m_time, k_stopGridMs);
}

void KeyFrameManager::SetAreMenusDirty(bool first, bool second)
{
    m_menusDirty = {first, second};
    if (first || second)
        ExtendTotalTime();
}

void KeyFrameManager::SetTime(int time, bool applyTracks)
{
    // A negative time is dropped whole, leaving the previous time and the total as they were.
    if (time < 0)
        return;
    // The clock is set before the total is extended, because ExtendTotalTime reads it.
    m_lastTime = std::exchange(m_time, time);
    ExtendTotalTime();
    if (applyTracks)
        ApplyTracks(m_time);
    LoadFramesForTime();
}

bool KeyFrameManager::SetIsCapturing(bool on)
{
    m_isCapturing = on;
    if (!on)
        m_time = RoundDown(m_time, k_stopGridMs);
    SetDataQualityForCapture(on);
    if (UsesHighDataQuality())
        m_core->GetVRSelector()->TrySetState(VRSelector::Off);
    return m_isCapturing;
}

void KeyFrameManager::SetDataQualityForCapture(bool on)
{
    const std::vector<VoxelProject*> volumes = GetOpenVolumes(*m_core->GetProjectHost());
    // Only switching on depends on the setting. Switching off always goes through the volumes, so
    // those still open are restored even if the setting changed during the capture.
    if (on && (!UsesHighDataQuality() || volumes.empty()))
        return;

    // Every open menu state is popped, until none is current.
    if (on)
        while (m_core->GetMenuStateMachine()->GetCurrentState())
            m_core->GetMenuStateMachine()->PopState();
    for (VoxelProject* volume : volumes)
    {
        volume->GetOctree()->SetForceHighRes(on);
        if (!on)
        {
            RecoverStrideAndFoveation(volume);
            continue;
        }
        // Saving has to come before foveation is switched off, since it reads the renderer's
        // present flag.
        SaveStrideAndFoveation(volume);
        if (const auto renderer = volume->GetDVR().lock())
            renderer->SetFoveated(false);
    }
}

int KeyFrameManager::GetEndTime() const
{
    // The end is never below 0, and the intro counts only while it plays.
    int end = std::max(0, GetTrack(MovieTrack).GetEndTime());
    if (m_playIntroSequence)
        end = std::max(end, GetTrack(IntroTrack).GetEndTime());
    return end;
}

std::pair<int, int> KeyFrameManager::GetKeyFrameTime(int track) const { return GetTrack(track).GetKeyFrameAt(m_time); }

void KeyFrameManager::DeleteAllKeyFrames()
{
    GetTrack(MovieTrack).Clear();
    if (BaseProject* project = m_core->GetProject())
        project->GetROIManager()->ResetROI();
    m_lastTime = std::exchange(m_time, 0);
    ExtendTotalTime();
    ApplyTracks(0);
    LoadFramesForTime();
}

void KeyFrameManager::DeleteCurrentKeyFrame(int track) { GetTrack(track).DeleteKeyFrame(m_time); }

void KeyFrameManager::ResetUserKeyFrames()
{
    // The fields are set directly rather than through SetTime, so no track is applied and no
    // volume frame is loaded here.
    GetWorldStateTrack().Forget();
    m_db = ProjectIO::DBAccessor();
    m_totalTime = k_defaultTotalTime;
    m_playKeyFrameSequence = false;
    m_time = 0;
    m_menusDirty = {true, true};
}

void KeyFrameManager::JumpTimeToKeyFrame(int track, bool forward)
{
    const std::map<int, int> starts = GetTrack(track).GetKeyFrameTimes();
    // Both searches skip a key frame that starts exactly now. With starts 0, 1000 and 2000 and the
    // clock at 1000, forward goes to 2000 and back to 0; at 1500, back goes to 1000. With nothing
    // further that way, the time stays.
    const auto next = forward ? starts.upper_bound(m_time) : starts.lower_bound(m_time);
    if (forward && next != starts.end())
        SetTime(next->first, true);
    else if (!forward && next != starts.begin())
        SetTime(std::prev(next)->first, true);
}

void KeyFrameManager::SetTimeAndMoveKeyFrame(int track, int newTime)
{
    ITrack& moving = GetTrack(track);
    // The clock may stand inside the key frame, so the distance is moved rather than the start
    // set: at 1200 in a frame starting at 1000, a new time of 1500 puts the start at 1300.
    const int shift = newTime - m_time;
    const auto [start, hold] = moving.GetKeyFrameAt(m_time);

    moving.DeferSaves(true);
    if (moving.MoveKeyFrame(m_time, start + shift, hold))
    {
        if (newTime >= 0)
        {
            m_lastTime = std::exchange(m_time, newTime);
            ExtendTotalTime();
            LoadFramesForTime();
        }

        // Later key frames follow in the order that keeps every single move free of overlaps.
        const int moved = start + shift;
        std::vector<std::pair<int, int>> later;
        // The list is read after the first move, so the moved key frame sits at exactly this start
        // and the strict comparison leaves it out.
        for (const auto& frame : moving.GetKeyFrameTimes())
            if (frame.first > moved)
                later.push_back(frame);
        // Moving starts 2000 and 3000 by 1000 takes 3000 to 4000 first, which frees the place for
        // 2000. For a shift to earlier times the ascending order does the same.
        if (shift > 0)
            std::reverse(later.begin(), later.end());
        for (const auto& [laterStart, laterHold] : later)
            moving.MoveKeyFrame(laterStart, laterStart + shift, laterHold);
    }
    // Deferring must end on the refused path too, or later changes to the track would stay
    // unstored.
    moving.DeferSaves(false);
}

void KeyFrameManager::InjectDB(ProjectIO::DBAccessor db)
{
    // The accessor is copied before it is moved on. Only the movie track receives it, so the intro
    // track is not loaded from here.
    m_db = db;
    GetTrack(MovieTrack).InjectDB(std::move(db));
}

void KeyFrameManager::ExtendTotalTime()
{
    // The margin comes from the previous total: at 100000 it is 5000, so a clock at 98000 asks for
    // 103000. The total is worked out anew each time and can therefore shrink as well, though not
    // below the default.
    const int margin = int(float(m_totalTime) * k_totalTimeMargin);
    m_totalTime = std::max({k_defaultTotalTime, m_time + margin, GetTrack(MovieTrack).GetEndTime() + margin});
}

void KeyFrameManager::LoadFramesForTime()
{
    VoxelProject* primary = BaseProject::ToVoxelProject(m_core->GetProject());
    if (!primary)
        return;
    VoxelProject* attached = m_core->GetAttachedProject();
    if (!attached)
        return ShowFrame(*primary, FrameAt(*primary, m_time), primary->GetFrameCount());

    // Both volumes wrap at the longer count, so they start again at the same frame number, while
    // each keeps its own frame rate.
    const int frameCount = std::max(primary->GetFrameCount(), attached->GetFrameCount());
    ShowFrame(*primary, FrameAt(*primary, m_time), frameCount);
    ShowFrame(*attached, FrameAt(*attached, m_time), frameCount);
}

/// A narration being replayed owns the live world state, which the editing preview would overwrite.
bool KeyFrameManager::IsNarrationReplaying() const
{
    const NarrationPlayer* narration = m_core->GetNarrationPlayer();
    return narration &&
           (narration->GetState() == NarrationPlayer::Playing || narration->GetState() == NarrationPlayer::Paused);
}

void KeyFrameManager::ApplyTracks(int time) { GetTrack(m_playIntroSequence ? IntroTrack : MovieTrack).Apply(time); }

void KeyFrameManager::Update(float seconds)
{
    // The intro plays whether or not the key frames are switched on: the screen saver and the window's first showing
    // start it.
    if (!m_areKeyFramesActive && !m_playIntroSequence)
        return;

    if (m_playIntroSequence || m_playKeyFrameSequence)
    {
        // Applying comes before advancing, so after a wrap the next update still shows time 0.
        ApplyTracks(m_time);
        Advance(seconds);
    }
    else if (!m_isCapturing && !m_shouldStartCapture && !IsNarrationReplaying())
        GetTrack(MovieTrack).Preview(m_time);

    UpdateRotationHandle();
}

void KeyFrameManager::Advance(float seconds)
{
    // The fraction of a millisecond is carried over, as truncating each update would slow the
    // clock: two steps of 16.7 give 16 with 0.7 left, then 17 with 0.4 left.
    const float elapsed = seconds * 1000.f + m_timeCarry;
    m_time += int(elapsed);
    m_timeCarry = elapsed - std::trunc(elapsed);

    // Update draws no preview during playback, so for the virtual display it is done here.
    if (m_core->GetVRSelector()->ShouldUseVirtualDisplay() && !m_playIntroSequence)
        GetTrack(MovieTrack).Preview(m_time);
    // The test is strict, so the end time itself is still shown before playback starts over.
    if (GetTrack(m_playIntroSequence ? IntroTrack : MovieTrack).GetEndTime() < m_time)
        m_time = 0;
    LoadFramesForTime();
}

void KeyFrameManager::ResetCameraTransformation()
{
    // The intro stops even when the viewer is then left in place.
    m_playIntroSequence = false;
    // A headset user is not moved under a running capture, nor while the drone films them.
    const DroneCamera* drone = m_core->GetDroneCamera();
    if (m_core->GetVRSelector()->ShouldUseVirtualDisplay() && (m_isCapturing || (drone && drone->GetIsDroneEnabled())))
        return;
    PlaceViewerAtStart(*m_core);
}

KeyFrameManager::SavedQuality& KeyFrameManager::SavedQualityOf(const VoxelProject& project)
{
    // The attached project and the main one have separate slots, so saving one does not overwrite
    // the other.
    return m_savedQuality[project.GetIsAttached() ? 1 : 0];
}

void KeyFrameManager::SaveStrideAndFoveation(VoxelProject* project)
{
    if (!project)
        return;
    SavedQuality& saved = SavedQualityOf(*project);
    // The exchange saves the stride and sets it to its minimum in one step. A second save without
    // a recovery between them would keep that minimum as the value to return to.
    if (auto* stride = FindStride(*project))
        saved.performance = std::exchange(stride->value, stride->min);
    if (const auto renderer = project->GetDVR().lock())
        saved.foveation = renderer->GetIsFoveatedEnabled();
}

void KeyFrameManager::RecoverStrideAndFoveation(VoxelProject* project)
{
    if (!project)
        return;
    SavedQuality& saved = SavedQualityOf(*project);
    // The value -1 marks that no stride is saved. Taking the saved one puts the mark back, so a
    // repeated recovery does not undo a stride chosen since.
    if (saved.performance != -1.f)
        if (auto* stride = FindStride(*project))
            stride->value = std::exchange(saved.performance, -1.f);
    if (const auto renderer = project->GetDVR().lock())
        renderer->SetFoveated(saved.foveation);
}
