#pragma once

#include "toolchain/toolcomponent.h"
#include "virtualdisplay/displayviews.h"

struct TabletIntersection;

/// Lets a hand use the menus whatever it holds: point, click with the trigger, scroll with the stick, and open and
/// close them with the menu button. The hand-held tablet, when it is shown and nearer, takes the pointing instead.
class DefaultToolMenuAction : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;

private:
    MenuViewIntersection PointAtDisplay() const;
    /// Misses while the tablet is hidden, or farther than the display's hit.
    TabletIntersection PointAtTablet(const MenuViewIntersection& display) const;
    int GetHand() const;
    void DrawRay(float length) const;
    void ScrollWithStick(const MenuViewIntersection& hit);

    bool m_sideScrollReady = false; ///< The stick has been back to its centre since the last flick.
    bool m_isOnTablet = false;
};
