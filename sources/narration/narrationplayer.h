#pragma once

#include "datalibraries/formats/narrationfile.h"
#include "datalibraries/formats/presentationfile.h"
#include "narration/narrationstatus.h"
#include "projectfileio/dbaccessor.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BaseProject;
class CaptureReciever;
class CSharpCallback;
class Core;

namespace Narration
{
class RecordReader;
struct Record;
} // namespace Narration

/// Whether the scene follows the shared world state, as `IsFollowingWorldState(client, narration)` tells.
bool IsFollowingWorldState(const Core& core);

/// Records and replays narrations: guided tours in which every change of the shared world state, and the narrator's
/// voice, is kept as a timed stream (`Narration::RecordReader`) and fed back into the world state at its time.
///
/// A recording runs through the multiplayer client, which appends each update it would send; it ends in the recorded
/// state, waiting to be saved to the narration library or discarded. Playback can pause, run faster, trim at the
/// paused point, replace the voice (redub), restore only the opening state, or be filmed. Refusals return false and
/// log why. Owned by `Core`; frame thread only. The host's callbacks stay the host's.
class NarrationPlayer
#ifndef SWIG
    : public NarrationControls
#endif
{
public:
    enum State : int32_t
    {
        Idle,
        Recording,
        Playing,
        Paused,
        Recorded, ///< Waiting for `SaveRecording` or `DiscardRecording`.
    };

    explicit NarrationPlayer(Core* core);
    /// Takes its preview receiver back from the capture manager if that still holds it.
    ~NarrationPlayer();
    NarrationPlayer(const NarrationPlayer&) = delete;
    NarrationPlayer& operator=(const NarrationPlayer&) = delete;

    // Recording
    /// Starts a three-second countdown, after which recording begins; ignored while a countdown runs.
    void RecordWithCountdown(std::string name);
    bool StopRecording() override;
    /// Only in the recorded state; the file is named after the recording, or after the time when that is no plain
    /// file name.
    void SaveRecording();
    void DiscardRecording();
    void RequireSupplementalFile(std::string name);
    std::string GetCurrentRecordingName();
    /// The local time as "%Y-%m-%d_%H-%M-%S".
    std::string GetTimeStampFilename();
    /// During the first frames of a recording, while the preview is taken.
    bool InterfacesShouldHide();

    // Playback
    bool Play(std::string name);
    bool PlayPresentation(const PresentationFile::Narration& narration);
    bool RestoreState(std::string name);
    bool PausePlaying();
    bool ResumePlaying();
    bool StopPlaying() override;
    bool TrimRemaining();
    void Update(float seconds);
    void SetNextTimeMultiplier(float multiplier) { m_timeMultiplier = multiplier; }
    float GetNextTimeMultiplier() const { return m_timeMultiplier; }
    /// For one frame; hold the multiplier and this every frame to keep running fast.
    void SetFastForwardPressed(bool pressed) { m_isFastForwardPressed = pressed; }
    double GetElapsedSeconds() const { return m_elapsedSeconds; }
    /// The fraction of the stream played, 0 with none.
    float GetPlaybackPercentage();
    std::string GetPlayingNarrationName() const { return m_playingNarrationName; }
    State GetState() const { return m_state; }
    bool IsRecording() const override { return m_state == Recording; }
    bool IsPlaying() const override { return m_state == Playing; }
    bool IsPaused() const override { return m_state == Paused; }
    bool GetIsRestoringState() const override { return m_isRestoringState; }
    void SetIsRestoringState(bool restoring) { m_isRestoringState = restoring; }
    bool GetHasAppliedViewerPosition() const { return m_hasAppliedViewerPosition; }
    bool GetIsThirdPerson() const { return m_isThirdPerson; }
    glm::vec3 GetLastViewerPosition() const { return m_lastViewerPosition; }

    // Redubbing
    void SetIsRedubbingAudio(bool redubbing);
    bool GetIsRedubbingAudio() const { return m_isRedubbingAudio; }
    /// One microphone buffer; at most 2,708 bytes are kept.
    void UpdateAudioBuffer(const void* data, size_t bytes, double timestamp);
    /// Appends `record` without its voice to `redub`, then a voice record of the newest microphone buffer if it is new.
    void RedubAudioBuffer(ZR::FileHandle record, ZR::FileHandle redub, double time, int length);

    /// Films the playback into the user's Videos folder; only while playing.
    void RecordVideo();

    // Narration files
    /// The empty record when the library lacks it or it cannot be read, which is logged.
    NarrationFile ReadNarrationFile(std::string name);
    std::vector<std::string> GetRecordingNames();
    int32_t GetRecordingDurationSeconds(std::string name);
    std::vector<std::string> GetRecordingRequiredProjects(std::string name);
    std::vector<std::string> GetRecordingRequiredSupplementalFiles(std::string name);
    static uint64_t GetSerializedSize(const std::vector<std::string>& strings);
    static uint64_t GetSerializedSize(const std::string& string);

    // Host state and callbacks
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(const std::pair<bool, bool>& dirty) { m_areMenusDirty = dirty; }
    std::pair<bool, bool> GetHidePrompt() const { return m_hidePrompt; }
    void SetHidePrompt(const std::pair<bool, bool>& hide) { m_hidePrompt = hide; }
    std::pair<bool, bool> GetShouldUpdateVolumeSlider() const { return m_shouldUpdateVolumeSlider; }
    void SetShouldUpdateVolumeSlider(bool first, bool second) { m_shouldUpdateVolumeSlider = {first, second}; }
    void SetNarrationPlayCallback(CSharpCallback* callback) { m_playCallback = callback; }
    void SetNarrationPlayingCallback(CSharpCallback* callback) { m_playingCallback = callback; }
    void SetNarrationStopCallback(CSharpCallback* callback) { m_stopCallback = callback; }
    void SetVolumeCallback(CSharpCallback* callback) { m_volumeCallback = callback; }
    void PerformVolumeCallback();
    void InjectDB(ProjectIO::DBAccessor accessor) { m_currentDBAccessor = accessor; }
    ProjectIO::DBAccessor GetCurrentDBAccessor() const { return m_currentDBAccessor; }

private:
    /// How long a presentation's narration fades to black, and then back in.
    static constexpr float k_fadeSeconds = 2.0f;

    bool BeginRecording();
    void EmitCurrentState();
    void EmitProject(BaseProject* project, bool isAttached);
    void RequestPreview();
    void ClearRecording();
    /// `Play`, or with `isRestore` `RestoreState`, whose flag is set only once the playback before has stopped.
    bool PlayNamed(std::string name, bool isRestore);
    void StartPlayback(int durationSeconds);
    void AnnounceState(State state);
    void FinishRestoring();
    void FinishRedub();
    /// A paused redub that another playback replaces is stored as a stop would store it, so that it never mixes
    /// into the next playback's narration. True when there was one.
    bool EndPausedRedub();

    // The per-frame steps, in their order.
    void CountDown(float seconds);
    void FollowSession();
    /// False when the rest of this frame's update is to be skipped.
    bool StepPlayback(float& seconds);
    bool AdvanceClock(float& seconds);
    bool ReplayDueRecords();
    void ReplayRecord(const Narration::Record& record);
    void PlaceViewer();
    void Spin(float seconds);

    Core* m_core;
    State m_state = Idle;
    ProjectIO::DBAccessor m_currentDBAccessor;
    ZR::FileHandle m_stream;
    float m_timeMultiplier = 1.0f;
    std::pair<bool, bool> m_areMenusDirty{false, false};
    std::pair<bool, bool> m_hidePrompt{false, false};
    bool m_isRedubbingAudio = false;
    /// Set by `PlayPresentation`: its recording is not the library's narration of that name.
    bool m_isPresentationPlayback = false;
    std::string m_playingNarrationName;
    std::string m_recordingName;
    ZR::FileHandle m_redubStream;
    std::set<std::string> m_requiredSupplementalFiles;
    std::array<uint8_t, 2708> m_audioBuffer{};
    float m_elapsedSeconds = 0;
    float m_fadeOutTimer = 0;
    float m_fadeInTimer = 0;
    float m_countdown = 0;
    bool m_hasNewAudio = false;
    double m_lastAudioTimestamp = -1.0;
    NarrationFile m_narration;
    std::unique_ptr<Narration::RecordReader> m_reader;
    int m_lastClientState = 0;
    int m_recordedDuration = 0;
    std::vector<std::string> m_requiredProjects;
    bool m_hasAppliedViewerPosition = false;
    bool m_isThirdPerson = false;
    glm::vec3 m_lastViewerPosition{0};
    CSharpCallback* m_playingCallback = nullptr;
    CSharpCallback* m_playCallback = nullptr;
    CSharpCallback* m_stopCallback = nullptr;
    CSharpCallback* m_volumeCallback = nullptr;
    bool m_isFastForwardPressed = false;
    std::pair<bool, bool> m_shouldUpdateVolumeSlider{false, false};
    bool m_isRestoringState = false;
    ZR::FileHandle m_preview;
    /// The receiver that takes the preview, while the capture manager may hold it.
    CaptureReciever* m_previewReceiver = nullptr;
    int m_hideInterfacesFrames = 0;
    bool m_hasReportedDamage = false;
};
