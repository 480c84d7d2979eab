#pragma once

#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/toolscene.h"

/// The region tool's controller: its screen shows the current mask, with its colour and volume, while the region is
/// locked and masks are shown, and in Paint mode a thumb circling on the pad sets the brush size. Frame thread only.
class RoiToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;
    void LoadControllerModel(bool rightHand) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;

    /// Has the screen drawn again, with the mask line or without; with `propagate` the other hand's screen too.
    void Refresh(bool showCount, bool propagate);
    void DrawScreen();
    const ControllerScreen& GetScreen() const { return m_screen; }

private:
    static constexpr int k_brushSteps = 16;

    TouchpadDial m_dial;
    ControllerScreen m_screen;
    bool m_showDirty = true;
    bool m_showCount = false;
};
