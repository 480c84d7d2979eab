#pragma once

#include "toolchain/toolmenuhandler.h"

/// The DVID slice tool's menu: the slice's size and the distance of the cut behind it, for the hand that holds it.
/// A change applies at the next placement. Frame thread only.
class DVIDSliceToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
};
