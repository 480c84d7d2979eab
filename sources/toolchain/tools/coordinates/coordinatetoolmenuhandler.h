#pragma once

#include "toolchain/toolmenuhandler.h"

/// The coordinate reader's menu, which only explains the tool.
class CoordinateToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction&) override {}
};
