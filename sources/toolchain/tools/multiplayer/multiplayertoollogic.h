#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>
#include <optional>
#include <string>

class InteractivePoint;

namespace ZR
{
class Texture;
}

/// The tool for a shared session, usable while the client is connected: its radial menu steps through the slides,
/// celebrates with everyone and mutes and unmutes the microphone; a slide that is a data card is offered for opening
/// in its place. Holding the trigger sprays confetti from the controller, which the others see too. Its menu lists the
/// others (`MultiplayerToolMenuHandler`). Frame thread only.
class MultiplayerToolLogic : public ToolComponent
{
public:
    explicit MultiplayerToolLogic(Tool* tool);
    ~MultiplayerToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override { StopSpray(); }
    bool IsDisabled() const override;

    // The radial menu's actions.
    /// In a session everyone's confetti flies when the shared party time comes back; alone, or while a narration is
    /// recorded, it flies here at once.
    void PartyMode();
    void ToggleMute();
    void NextSlide();
    void PreviousSlide();
    void LaunchData();
    void DeclineData();

    bool IsSpraying() const;

private:
    void RebuildRadial();
    /// "Party Mode" and the microphone, or nothing while a data card is offered in their place.
    void ShowSessionItems(bool shown);
    void ShowMuteState();
    /// The slide on show when it is a data card.
    std::optional<std::string> GetShownDataCard() const;
    void StepSlide(bool forward);
    void StartSpray();
    void StopSpray();
    /// Tells the others whether this hand sprays: from the session's time on, or no longer.
    void ShareSpray(double since) const;
    void FollowHand();

    bool m_showSessionItems = true;
    bool m_rebuildRadial = true;
    /// The data card whose opening was declined, so that it is not offered again.
    std::string m_declinedDataFile;
    std::shared_ptr<ZR::Texture> m_confettiIcon;
    std::shared_ptr<ZR::Texture> m_nextIcon;
    std::shared_ptr<ZR::Texture> m_previousIcon;
    std::shared_ptr<ZR::Texture> m_micOffIcon;
    std::shared_ptr<ZR::Texture> m_micOnIcon;
    /// Where the confetti leaves the hand: the controller, along its -z.
    std::shared_ptr<InteractivePoint> m_sprayer;
};
