#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

class InteractivePoint;

namespace ZR
{
class Texture;
}

/// The tool for a shared session, usable while the client is connected: its radial menu celebrates with everyone and
/// mutes and unmutes the microphone; holding the trigger sprays confetti from the controller, which the others see
/// too; its menu lists the others (`MultiplayerToolMenuHandler`). Frame thread only.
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

    bool IsSpraying() const;

private:
    void ShowMuteState();
    void StartSpray();
    void StopSpray();
    /// Tells the others whether this hand sprays: from the session's time on, or no longer.
    void ShareSpray(double since) const;
    void FollowHand();

    std::shared_ptr<ZR::Texture> m_confettiIcon;
    std::shared_ptr<ZR::Texture> m_micOffIcon;
    std::shared_ptr<ZR::Texture> m_micOnIcon;
    /// Where the confetti leaves the hand: the controller, along its -z.
    std::shared_ptr<InteractivePoint> m_sprayer;
};
