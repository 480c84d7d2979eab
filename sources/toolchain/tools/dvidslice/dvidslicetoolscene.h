#pragma once

#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/toolscene.h"

/// The DVID slice tool's controller, whose pad is a dial of six detents: each detent steps a pinned slice one project
/// unit along its normal. It takes every touch of the hand. Frame thread only.
class DVIDSliceToolScene : public ToolScene
{
public:
    using ToolScene::ToolScene;

    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Init(const pugi::xml_node& component) override;
    void Update(float seconds) override;

    static constexpr int k_steps = 6;
    int GetDialStep() const { return m_dial.GetActiveWheel().currentStep; }

private:
    /// A touch or a lift: either leaves the dial touched, so that it never settles back to a detent.
    bool FollowThumb(const ControllerPtr& controller, Button button);

    TouchpadDial m_dial;
    int m_previousStep = 0;
};
