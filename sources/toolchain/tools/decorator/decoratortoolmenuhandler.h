#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/decorator/rules/decoratorstates.h"

/// The decorator's menu: the colour of new decorations, arrows or boxes, and clearing either kind.
class DecoratorToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    bool WantsWristMenuActions() const override { return true; }
    /// Shows the scene's colour and the state's mode.
    void SyncRadioButtons(DecoratorState state);

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    void SelectColor(int color);

    int m_colorIndex = 0;
};
