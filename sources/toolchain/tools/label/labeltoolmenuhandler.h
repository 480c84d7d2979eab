#pragma once

#include "toolchain/toolmenuhandler.h"
#include "toolchain/tools/common/toolmenuwidgets.h"

/// The label tool's menu, which clears every label of the project with a held button.
class LabelToolMenuHandler : public ToolMenuHandler
{
public:
    explicit LabelToolMenuHandler(Tool* tool);

    void Update(float seconds) override;
    void OnPutAway() override { m_holds.CancelAll(m_menu); }

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
    void OnMenuPress(const ZR::BasicEvents::GUIPress& event) override;

private:
    HoldButtons m_holds;
};
