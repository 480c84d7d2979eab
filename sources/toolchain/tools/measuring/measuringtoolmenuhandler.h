#pragma once

#include "toolchain/toolmenuhandler.h"

class MeasuringToolManager;
class MeasuringToolScene;

/// The measuring tool's menu: undo and clear for either kind of measurement, the angle mode and the two measuring
/// options. The menus of the two hands keep the options in step through the manager's pair of refresh flags.
class MeasuringToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void Update(float seconds) override;
    bool WantsWristMenuActions() const override { return true; }

    /// Ticks the angle-mode box as the manager has it, and resets the screen to that mode.
    void RefreshAngleCheckbox();

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;

private:
    MeasuringToolScene* GetScene() const;
    void ShowOptions();
    void ClearScreenDistances();
    void SetOption(const char* name, bool value, MeasuringToolManager& measurements);
};
