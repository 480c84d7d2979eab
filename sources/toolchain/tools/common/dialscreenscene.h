#pragma once

#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/tools/common/screentoolscene.h"

/// A tool's controller whose screen shows a few lines and whose touchpad is a cyclic jog dial of one wheel, which the
/// thumb turns while it rests on the pad. The derived scene sets it up with `InitDial`, reads each frame's
/// turn from `UpdateDial` and renders `m_screen`. It consumes no touch, so that the radial menu below it still hears
/// the thumb lift. Frame thread only.
class DialScreenScene : public ScreenToolScene
{
public:
    using ScreenToolScene::ScreenToolScene;

    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void OnPutAway() override;

    const TouchpadDial& GetDial() const { return m_dial; }

protected:
    /// From `Init`: a dial of `stepCount` detents, at rest, each step of which ends a swipe that the thumb may have
    /// started.
    void InitDial(int stepCount);
    /// One frame of the dial, which pulses the controller at each step; which way it turned since the last.
    DialTurn UpdateDial(float seconds);

    TouchpadDial m_dial;

private:
    int m_previousStep = 0;
};
