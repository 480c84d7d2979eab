#pragma once

#include "toolchain/toolcomponent.h"

#include <memory>

namespace ZR
{
class Texture;
}

/// The tool for a shared session, usable while the client is connected: its radial menu mutes and unmutes the
/// microphone; its menu lists the others (`MultiplayerToolMenuHandler`). Frame thread only.
class MultiplayerToolLogic : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;
    ~MultiplayerToolLogic() override;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool IsDisabled() const override;

    void ToggleMute();

private:
    void ShowMuteState();

    std::shared_ptr<ZR::Texture> m_micOffIcon;
    std::shared_ptr<ZR::Texture> m_micOnIcon;
};
