#pragma once

#include "toolchain/toolmenuhandler.h"

/// The mesh corrector's half of the tool menu, which explains its modes, and its answer to a change of project.
class MeshCorrectorToolMenuHandler : public ToolMenuHandler
{
public:
    using ToolMenuHandler::ToolMenuHandler;

    void ResetForProject() override;
    bool WantsWristMenuActions() const override { return true; }

protected:
    std::unique_ptr<GUIActor> LoadMenu() override;
    void OnMenuEvent(const ZR::BasicEvents::GUIAction& event) override;
};
