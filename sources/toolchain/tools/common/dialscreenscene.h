#pragma once

#include "toolchain/tools/common/controllerscreen.h"
#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/toolscene.h"

/// A tool's controller whose screen shows a few lines and whose touchpad is a cyclic jog dial of one wheel, which the
/// thumb turns while it rests on the pad. The derived scene sets it up with `InitDialAndScreen`, reads each frame's
/// turn from `UpdateDial` and renders `m_screen`. It consumes no touch, so that the radial menu below it still hears
/// the thumb lift. Frame thread only.
class DialScreenScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void OnPutAway() override;
    void LoadControllerModel(bool rightHand) override;
    void DrawScene(ZR::SceneRenderer& renderer, const ZR::Camera& view) override;

    const TouchpadDial& GetDial() const { return m_dial; }
    const ControllerScreen& GetScreen() const { return m_screen; }

protected:
    /// From `Init`: a dial of `stepCount` detents, at rest, each step of which ends a swipe that the thumb may have
    /// started, and a blank screen.
    void InitDialAndScreen(int stepCount);
    /// One frame of the dial, which pulses the controller at each step; which way it turned since the last.
    DialTurn UpdateDial(float seconds);

    TouchpadDial m_dial;
    ControllerScreen m_screen;

private:
    int m_previousStep = 0;
};
