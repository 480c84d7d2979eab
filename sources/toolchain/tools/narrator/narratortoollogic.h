#pragma once

#include "narration/narrationplayer.h"
#include "toolchain/toolcomponent.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class Core;
class NarratorToolMenuHandler;
class RadialMenuComponent;

namespace ZR
{
class Texture;
}

/// The name a new recording is given: the script that the teleprompter shows, the open project's, or else the time
/// stamp.
std::string ChooseRecordingName(Core& core);

/// Plays the library presentation of that stem, or else the recording of that name.
void PlayNarrationOrPresentation(Core& core, const std::string& name, bool isPresentation);
/// Stops the playing narration, and the presentation that it belongs to.
void StopPlayback(Core& core);

/// "2:05 / 60:01": the elapsed time, in whole seconds and grey, over the total in bold.
std::string FormatPlaybackTime(double elapsedSeconds, int totalSeconds);

/// The narrator tool in the hand: it sets the radial menu after the narration player's state (Play or Pause, Record
/// or Stop, the slides' steps, or Fast Forward while playing), draws the microphone meter, the recording light and the
/// playback time at the controller, and puts up Save or Delete once a recording has stopped. The selection it plays is
/// the menu's (`NarratorToolMenuHandler`). Frame thread only.
class NarratorToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~NarratorToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;
    /// The elapsed and total seconds that the playback time shows: of the whole presentation while one plays.
    std::pair<double, int> GetPlaybackTime();

private:
    enum Icon
    {
        PlayIcon,
        PauseIcon,
        CaptureIcon,
        StopIcon,
        NextIcon,
        PreviousIcon,
        IconCount
    };

    /// The controller's frame at the tip: across (x), up (y) and the pointing direction.
    struct TipFrame
    {
        glm::vec3 tip, across, up, forward;
    };

    NarrationPlayer& Player() const;
    RadialMenuComponent* GetRadial() const;
    NarratorToolMenuHandler* GetMenu() const;

    void DrawOverlays(const TipFrame& frame, NarrationPlayer::State state, float seconds);
    void DrawPlaybackTime(const TipFrame& frame, NarrationPlayer::State state);
    void DrawRecordingLight(const TipFrame& frame, float seconds);
    int GetTotalSeconds();

    void SetPlayPauseItem(bool visible, bool showPlay);
    void SetRecordStopItem(bool visible, bool showRecord);
    void SetSlideItems();
    void SetFastForwardItems();
    void ShowItemsFor(NarrationPlayer::State state);
    void TakeHidePrompt();
    void OfferSaveOrDelete();

    void Play();
    void Record();
    void Stop();
    void StepSlide(bool forward);
    void FastForward();
    void Save();
    void Delete();

    float m_blinkPhase = 0;
    NarrationPlayer::State m_previousState = NarrationPlayer::Idle;
    std::array<std::shared_ptr<ZR::Texture>, IconCount> m_icons;
    /// The total of the narration being played, read once per playback.
    std::optional<std::pair<std::string, int>> m_totalSeconds;
};
