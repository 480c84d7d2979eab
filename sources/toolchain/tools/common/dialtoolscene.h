#pragma once

#include "toolchain/tools/common/dial/touchpaddial.h"
#include "toolchain/toolscene.h"

/// A tool scene whose controller shows a dial: the ring of detents around the pad turns with the dial's active wheel,
/// and the marker flips over with the dial. A touch of the pad engages the dial only once it has lasted
/// `k_engageSeconds`, so that quick touches and clicks do not turn it. Frame thread only.
class DialToolScene : public ToolScene
{
public:
    static constexpr float k_engageSeconds = 0.3f;

    using ToolScene::ToolScene;

    void LoadControllerModel(bool rightHand) override;
    void OnPutAway() override;

    const TouchpadDial& GetDial() const { return m_dial; }

protected:
    void DrawController(ControllerModel& model, ZR::SceneRenderer& renderer, const ControllerPtr& controller) override;

    /// A touch of `controller`'s pad begins, or it ends; an ended touch leaves the dial.
    void BeginTouch(const ControllerPtr& controller);
    void EndTouch();
    bool IsTouching() const { return m_touchingController != nullptr; }
    /// Engages the dial once the touch has lasted long enough, aimed where the thumb is.
    void UpdateTouch(float seconds);

    TouchpadDial m_dial{2};

private:
    float m_touchHoldTime = 0;
    ControllerPtr m_touchingController;
    bool m_engaged = false;
    glm::mat4 m_trackpadRest{1}, m_arrowRest{1};
};
