#pragma once

#include "toolchain/toolmenuhandler.h"

/// The onion tracker's menu: the series numbers and trails, the recolouring of whole series, the frame skip and the
/// colour of new series. The menus of the two hands keep the two display options in step through the manager's pair
/// of dirty flags.
class OnionTrackerToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    void ShowFrameSkip(int frameSkip);
    /// Keeps the option and has the other hand's menu show it.
    void SetDisplayOption(const char* name, bool value);
};
