#pragma once

#include "toolchain/toolmenuhandler.h"

/// The camera's menu: whether a picture is saved without asking, and whether it is taken at the finest detail. The
/// menus of the two hands keep in step through the capture manager's pair of dirty flags. Frame thread only.
class CameraToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;
    void RefreshMenu();

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
};
