#pragma once

#include "keyframes/itrack.h"
#include "projectfileio/dbaccessor.h"

#include <glm/vec3.hpp>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class Core;
class InteractivePoint;
class VoxelProject;
class WorldStateTrack;

namespace ZR
{
class Texture;
}

/// The key-frame animation of the scene: a timeline in whole milliseconds with two tracks, the camera's intro tour
/// (track 0) and the user's movie of world states (track 1), their playback, the hand-off to a video capture of the
/// playback, and the handle that places the axis and pivot of a spin. Every operation that is not about the intro
/// addresses the movie. `Core` owns one; a host may build more. Frame thread only.
class KeyFrameManager
{
public:
    enum Track : int
    {
        IntroTrack,
        MovieTrack
    };

    /// The timeline never becomes shorter than this.
    static constexpr int k_defaultTotalTime = 10000;

    explicit KeyFrameManager(Core* core);
    ~KeyFrameManager();

    KeyFrameManager(const KeyFrameManager&) = delete;
    KeyFrameManager& operator=(const KeyFrameManager&) = delete;

    int GetTime() const { return m_time; }
    int GetLastTime() const { return m_lastTime; }
    int GetTotalTime() const { return m_totalTime; }
    bool GetPlayIntroSequence() const { return m_playIntroSequence; }
    bool GetPlayKeyFrameSequence() const { return m_playKeyFrameSequence; }
    bool GetShouldStartCapture() const { return m_shouldStartCapture; }
    bool GetIsCapturing() const { return m_isCapturing; }
    bool GetUsePrevCamera() const { return m_usePrevCamera; }
    bool GetAreKeyFramesActive() const { return m_areKeyFramesActive; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_menusDirty; }
    std::shared_ptr<ITrack> GetKeyFrameTrack(int track) const { return m_tracks.at(track); }
    /// The movie's track, for what only it has.
    WorldStateTrack& GetWorldStateTrack() const;

    void SetShouldStartCapture(bool on) { m_shouldStartCapture = on; }
    void SetUsePrevCamera(bool on) { m_usePrevCamera = on; }
    void SetAreKeyFramesActive(bool on) { m_areKeyFramesActive = on; }

    /// Off rewinds to 0.
    void SetPlayIntroSequence(bool on);
    /// Off leaves the time on a multiple of 100 ms.
    void SetPlayKeyFrameSequence(bool on);
    void SetShowRotationHandle(bool on);
    /// Either flag lengthens the timeline to take the movie.
    void SetAreMenusDirty(bool first, bool second);
    /// Ignores a negative time; `applyTracks` shows the tracks there.
    void SetTime(int time, bool applyTracks);
    /// Starts or ends a capture of the playback, switching the data to its highest quality with "useHighDataQuality".
    /// The result means nothing.
    bool SetIsCapturing(bool on);

    /// The end of the movie, and while the intro plays the end of the intro too.
    int GetEndTime() const;
    /// (start, hold) of the track's key frame at the current time, or (−1, −1).
    std::pair<int, int> GetKeyFrameTime(int track) const;
    /// The handle's axis in the project's frame; zero without a project.
    glm::vec3 GetRotationDirection() const;

    /// Deletes the movie, stored record included, and the region of interest, and rewinds.
    void DeleteAllKeyFrames();
    void DeleteCurrentKeyFrame(int track);
    /// Empties the movie in memory, for a project that closes; what is stored stays.
    void ResetUserKeyFrames();
    void JumpTimeToKeyFrame(int track, bool forward);
    /// Moves the key frame at the current time by the difference and every later one with it.
    void SetTimeAndMoveKeyFrame(int track, int newTime);
    /// Loads the movie of a project that opens. Throws `std::exception` for a stored movie that cannot be read; the
    /// movie is then empty and the stored one kept.
    void InjectDB(ProjectIO::DBAccessor db);

    void Update(float seconds);
    /// Stops the intro and puts the viewer back before the data.
    void ResetCameraTransformation();
    /// For a capture: the "Performance" slider at its least and the renderer's foveation, kept to be recovered.
    void SaveStrideAndFoveation(VoxelProject* project);
    void RecoverStrideAndFoveation(VoxelProject* project);

private:
    struct SavedQuality
    {
        float performance = -1.f;
        bool foveation = false;
    };

    ITrack& GetTrack(int track) const { return *m_tracks.at(track); }
    void ExtendTotalTime();
    void LoadFramesForTime();
    bool IsNarrationReplaying() const;
    void ApplyTracks(int time);
    void Advance(float seconds);
    void SetDataQualityForCapture(bool on);
    SavedQuality& SavedQualityOf(const VoxelProject& project);

    void CreateRotationHandle();
    void UpdateRotationHandle();
    void DrawRotationHandle(const glm::vec3& position, const glm::vec3& axis) const;
    void PublishRotationHandle();
    void FollowSharedRotation();

    Core* m_core;
    ProjectIO::DBAccessor m_db;
    std::vector<std::shared_ptr<ITrack>> m_tracks;
    bool m_playIntroSequence = false;
    bool m_playKeyFrameSequence = false;
    bool m_shouldStartCapture = false;
    bool m_isCapturing = false;
    bool m_usePrevCamera = false;
    bool m_areKeyFramesActive = false;
    int m_time = 0;
    int m_lastTime = 0;
    int m_totalTime = k_defaultTotalTime;
    float m_timeCarry = 0.f;
    /// The loaded project's and the attached one's.
    std::array<SavedQuality, 2> m_savedQuality;
    std::pair<bool, bool> m_menusDirty{false, false};
    std::shared_ptr<InteractivePoint> m_rotationHandle;
    std::shared_ptr<ZR::Texture> m_pivotLabel;
    glm::ivec2 m_pivotLabelSize{0};
    bool m_handleWasHeld = false;
    bool m_showRotationHandle = false;
};
