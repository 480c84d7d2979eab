#pragma once

#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/tools/common/screentoolscene.h"

/// The region tool's controller: its screen shows the current mask, with its colour and volume, while the region is
/// locked and masks are shown, and in Paint mode a thumb circling on the pad sets the brush size. Frame thread only.
class RoiToolScene : public ScreenToolScene
{
public:
    using ScreenToolScene::ScreenToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;
    void OnPutAway() override;

    /// Has the screen drawn again, with the mask line or without; with `propagate` the other hand's screen too.
    void Refresh(bool showCount, bool propagate);
    void DrawScreen();

private:
    static constexpr int k_brushSteps = 16;

    TouchpadDial m_dial;
    bool m_showDirty = true;
    bool m_showCount = false;
};
