#pragma once

#include "handheld/tablet.h"
#include "toolchain/toolcomponent.h"
#include "virtualdisplay/displayviews.h"

/// Lets a hand use the menus whatever it holds: point, click with the trigger, scroll with the stick, and open and
/// close them with the menu button. The hand-held tablet, when it is shown and nearer, takes the pointing instead.
/// While the tutorial asks for them, labels name the controller's buttons.
class DefaultToolMenuAction : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    bool OnButtonPress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    bool OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr& other, Button button) override;
    void Update(float seconds) override;

private:
    /// What the ray meets on the display and on the tablet.
    struct Aim
    {
        enum Target
        {
            Nothing,
            Display,
            Tablet
        };

        /// A tie goes to the display.
        Target ForButtons() const;
        /// A tie goes to neither.
        Target ForHover() const;
        bool IsTabletNearer() const;
        /// The tablet's in the terms of the display, whose views it is none of; a miss for nothing.
        MenuViewIntersection GetHoverHit() const;

        MenuViewIntersection display;
        TabletIntersection tablet;
    };

    Aim TakeAim() const;
    int GetHand() const;
    void Hover(const Aim& aim);
    void DrawRay(float length) const;
    void DrawTutorialLabels() const;
    void ScrollWithStick(const MenuViewIntersection& hit);

    bool m_sideScrollReady = false; ///< The stick has been back to its centre since the last flick.
    bool m_isOnTablet = false;
};
