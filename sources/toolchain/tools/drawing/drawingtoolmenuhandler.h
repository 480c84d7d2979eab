#pragma once

#include "toolchain/toolmenuhandler.h"

/// The drawing tool's menu: the colour and the brush of the hand. A colour chosen in one hand's menu is shown in the
/// other's through the drawing's pair of refresh flags.
class DrawingToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    int m_shownBrush = 0;
};
