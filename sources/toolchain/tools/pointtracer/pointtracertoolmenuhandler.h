#pragma once

#include "toolchain/toolmenuhandler.h"

/// The point tracer's menu: the trace that the trigger places points of.
class PointTracerToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    /// Ticks the trace in the list, or none for the eraser. Nothing while the menu is closed.
    void SelectColor(int color);

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
};
