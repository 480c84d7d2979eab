#pragma once

#include "toolchain/tools/common/dialtoolscene.h"

/// Draws the tracing tool's controller, whose dial sets the radius of the nodes it places: a thumb that rests on the
/// pad for a moment turns it, and while the pad is touched a label beside the tip shows the radius in the project's
/// unit. With the hand's "lockRadius" set the pad leaves the dial alone. Frame thread only.
class SWCToolScene : public DialToolScene
{
public:
    static constexpr int k_radiusSteps = 50;

    using DialToolScene::DialToolScene;

    void Init(const pugi::xml_node& component) override;
    bool OnButtonTouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUntouch(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;

    /// From 1 to `k_radiusSteps`, as the dial last reported it.
    int GetRadiusStep() const;
    /// Turns the dial to the step, which it reports at its next update.
    void SetRadiusStep(int step);

private:
    enum Wheel
    {
        ModeWheel,
        RadiusWheel
    };

    bool IsRadiusLocked() const;
    void CancelSwipe() const;
    void DrawRadiusLabel() const;
};
