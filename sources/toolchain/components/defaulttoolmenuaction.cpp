/*
 * Turns the controller's ray into input for the virtual display or the tablet. Each trigger press,
 * trigger release and frame casts the ray anew with `TakeAim`, and `Aim` then picks one target by
 * distance, with one rule for buttons and another for hovering. The frame update feeds that choice
 * to the cursor, the visible ray and stick scrolling, and also draws the tutorial's labels. Two
 * flags carry over between frames: whether the ray was on the tablet, and whether the stick may
 * scroll sideways again.
 */
#include "toolchain/components/defaulttoolmenuaction.h"

#include "core.h"
#include "keyframes/currentkeyframe.h"
#include "menustates/menustatemachine.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/controllerconstants.h"
#include "toolchain/tool.h"
#include "tutorial/tutorial.h"
#include "virtualdisplay/virtualdisplay.h"

#include <utility>
#include <vector>

namespace
{
constexpr float k_rayWidth = 0.001f;
constexpr float k_clickPulse = 2;
// Between this and `k_scrollThreshold` the stick neither scrolls nor rearms the sideways scroll,
// so jitter around one limit cannot fire it repeatedly.
constexpr float k_stickCentre = 0.2f;
constexpr float k_scrollThreshold = 0.5f;
constexpr float k_scrollPerFrame = 0.2f;

/// The tutorial's switch that shows the label, the label, and where it points in the controller's frame.
struct ButtonLabel
{
    const char* tutorialSwitch;
    const char* text;
    glm::vec3 offset;
};

constexpr ButtonLabel k_buttonLabels[] = {
    {"TriggerButton", "Trigger button", {0, -0.045f, 0.05f}},
    {"MenuButton", "Menu button", {0, 0.01f, 0.015f}},
    {"GripButton", "Grip button", {0.025f, -0.02f, 0.09f}},
};
constexpr glm::ivec2 k_buttonLabelSize(350, 70);
constexpr glm::ivec4 k_buttonLabelColor(80, 80, 80, 255);

// Zero and negative distances both count as a miss.
bool IsHit(float distance) { return distance > 0; }
} // namespace

bool DefaultToolMenuAction::Aim::IsTabletNearer() const
{
    // A display miss must be tested apart: its distance, say -1, would otherwise compare as nearer
    // than a tablet at 0.8.
    return IsHit(tablet.distance) && (!IsHit(display.distance) || display.distance > tablet.distance);
}

DefaultToolMenuAction::Aim::Target DefaultToolMenuAction::Aim::ForButtons() const
{
    if (IsTabletNearer())
        return Tablet;
    return IsHit(display.distance) ? Display : Nothing;
}

DefaultToolMenuAction::Aim::Target DefaultToolMenuAction::Aim::ForHover() const
{
    if (IsTabletNearer())
        return Tablet;
    // With both at 1.0 neither comparison holds, so hovering gets `Nothing` while `ForButtons`
    // falls through to `Display`.
    const bool isDisplayNearer =
        IsHit(display.distance) && (!IsHit(tablet.distance) || tablet.distance > display.distance);
    return isDisplayNearer ? Display : Nothing;
}

MenuViewIntersection DefaultToolMenuAction::Aim::GetHoverHit() const
{
    switch (ForHover())
    {
    case Tablet:
        // Filled by position, so the order must follow the fields of `MenuViewIntersection`.
        return {tablet.distance, tablet.normalizedPosition, tablet.kind, tablet.id};
    case Display:
        return display;
    case Nothing:
        break;
    }
    return {};
}

/// The tablet answers only while it is shown.
DefaultToolMenuAction::Aim DefaultToolMenuAction::TakeAim() const
{
    const Core& core = GetCore();
    const ControllerPtr& controller = m_tool->GetController();
    return {.display =
                core.GetVirtualDisplay()->GetIntersection(controller, core.GetMenuStateMachine()->AreMenusOpen()),
            .tablet = core.GetTablet()->GetIntersection(controller)};
}

int DefaultToolMenuAction::GetHand() const { return m_tool->IsRightHand() ? 0 : 1; }

bool DefaultToolMenuAction::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    // The menu button is claimed here but acts on release; buttons other than it and the trigger
    // are left unclaimed.
    if (button != Controller::Trigger)
        return button == Controller::Menu;

    const Aim aim = TakeAim();
    switch (aim.ForButtons())
    {
    case Aim::Tablet:
        GetCore().GetVirtualDisplay()->HideCursor(aim.tablet.id);
        GetCore().GetTablet()->OnTriggerDown(aim.tablet);
        return true;
    case Aim::Display:
        GetCore().GetVirtualDisplay()->CursorDown(aim.display);
        return true;
    case Aim::Nothing:
        break;
    }
    return false;
}

bool DefaultToolMenuAction::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Menu)
        GetCore().GetMenuStateMachine()->OnMenuButton();
    if (button != Controller::Trigger)
        return button == Controller::Menu;

    // Aimed afresh, so a release counts for what the ray meets now, which need not be what the
    // press hit.
    const Aim aim = TakeAim();
    const Aim::Target target = aim.ForButtons();
    Tablet& tablet = *GetCore().GetTablet();
    if (target != Aim::Nothing)
        controller->SetHapticPulse(k_clickPulse);
    if (target == Aim::Tablet)
    {
        GetCore().GetVirtualDisplay()->HideCursor(aim.tablet.id);
        tablet.OnTriggerUp(aim.tablet);
        return true;
    }
    if (target == Aim::Display)
        GetCore().GetVirtualDisplay()->CursorUp(aim.display);
    // A stroke that has left the board ends all the same.
    if (tablet.IsDrawing(GetHand()))
        tablet.OnTriggerUp({.id = GetHand()});
    // Ending a stroke off both targets still reports the release as not taken.
    return target == Aim::Display;
}

void DefaultToolMenuAction::Update(float)
{
    const Aim aim = TakeAim();
    Hover(aim);
    const MenuViewIntersection hit = aim.GetHoverHit();
    DrawRay(hit.distance);
    DrawTutorialLabels();
    ScrollWithStick(hit);
}

void DefaultToolMenuAction::Hover(const Aim& aim)
{
    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    Tablet& tablet = *GetCore().GetTablet();
    const Aim::Target target = aim.ForHover();
    // Remembers the last frame, so `OnPointerLeave` goes out once, on the first frame off the
    // tablet, and not on every frame after.
    const bool wasOnTablet = std::exchange(m_isOnTablet, target == Aim::Tablet);
    switch (target)
    {
    case Aim::Tablet:
        display.HideCursor(aim.tablet.id);
        display.ReleaseCursor(aim.tablet.id);
        tablet.OnPointerMove(aim.tablet);
        return;
    case Aim::Display:
        display.CursorMove(aim.display);
        break;
    case Aim::Nothing:
        // Here -1 is taken to mean that this pointer has nothing to release.
        if (display.GetPrevIntersection(aim.display.id) != -1)
            display.ReleaseCursor(aim.display.id);
        break;
    }
    if (wasOnTablet)
        tablet.OnPointerLeave(GetHand());
}

void DefaultToolMenuAction::DrawRay(float length) const
{
    if (!IsHit(length) || IsCapturingKeyFrames(*m_tool->GetCore()))
        return;
    if (const auto* pointer = m_tool->GetComponent<LinePointerComponent>())
        pointer->DrawLine(m_tool->GetController(), length, k_rayWidth, Hands::GetColor("Accent"), false);
}

void DefaultToolMenuAction::DrawTutorialLabels() const
{
    const Tutorial& tutorial = Tutorial::GetInstance();
    std::vector<const ButtonLabel*> shown;
    std::vector<ControllerLabel> places;
    for (const ButtonLabel& label : k_buttonLabels)
    {
        if (!tutorial.GetStepVar(label.tutorialSwitch))
            continue;
        // Both lists grow together: `places[i]` belongs to `shown[i]`.
        shown.push_back(&label);
        places.push_back(PlaceControllerLabel(*m_tool->GetCore(), *m_tool->GetController(), label.offset));
    }

    // Needs every place at once, hence the separate drawing loop.
    SeparateControllerLabels(places, k_buttonLabelSize);
    for (size_t i = 0; i < shown.size(); ++i)
        DrawControllerLabel(m_tool->GetCore(), places[i], k_buttonLabelSize, shown[i]->text, k_buttonLabelColor);
}

void DefaultToolMenuAction::ScrollWithStick(const MenuViewIntersection& hit)
{
    auto* swipe = m_tool->GetComponent<SwipeControlComponent>();
    if (!swipe || !swipe->UsesThumbstick())
        return;

    Controller& controller = *m_tool->GetController();
    const glm::vec2 stick = Hands::GetAxis(controller);
    // Checked before the hit test, so centring the stick while pointing at nothing also rearms the
    // sideways scroll.
    if (glm::length(stick) < k_stickCentre)
        m_sideScrollReady = true;
    if (!IsHit(hit.distance) || Hands::GetButtonState(controller, Controller::Touchpad) != Controller::Touched)
        return;

    const auto scroll = [&](float delta) {
        GetCore().GetEventManager()->Post(ZR::BasicEvents::OnScrollEvent{delta, true, hit.id},
                                          VirtualDisplay::GetMask(hit.view));
        // Or the stick would also move the user.
        swipe->ResetActiveMode();
    };
    // Vertical scrolling repeats while the stick is held: at 0.8 it posts 0.16 each frame.
    if (std::abs(stick.y) > k_scrollThreshold)
        scroll(stick.y * k_scrollPerFrame);
    // Sideways, one flick posts once: holding 0.9 sends 0.9, then nothing until the stick has been
    // centred. The threshold is tested first, so a weaker tilt does not use up the flag.
    if (std::abs(stick.x) > k_scrollThreshold && std::exchange(m_sideScrollReady, false))
        scroll(stick.x);
}
