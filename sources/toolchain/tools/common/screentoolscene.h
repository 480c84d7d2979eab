#pragma once

#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/toolscene.h"

/// A tool's controller with a screen of a few lines, made blank in `Init`, shown on the model's display and drawn with
/// the controller. The derived scene renders `m_screen`. Frame thread only.
class ScreenToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    void Init(const pugi::xml_node& component) override;
    void LoadControllerModel(bool rightHand) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;

    const ControllerScreen& GetScreen() const { return m_screen; }

protected:
    ControllerScreen m_screen;
};
