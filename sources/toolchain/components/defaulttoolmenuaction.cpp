#include "toolchain/components/defaulttoolmenuaction.h"

#include "core.h"
#include "handheld/tablet.h"
#include "menustates/menustatemachine.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/components/swipecontrolcomponent.h"
#include "toolchain/tool.h"
#include "virtualdisplay/virtualdisplay.h"

#include <utility>

namespace
{
constexpr float k_rayWidth = 0.001f;
constexpr float k_stickCentre = 0.2f;
constexpr float k_scrollThreshold = 0.5f;
constexpr float k_scrollPerFrame = 0.2f;

bool IsHit(const MenuViewIntersection& intersection)
{
    return intersection.distance > 0;
}
} // namespace

MenuViewIntersection DefaultToolMenuAction::PointAtDisplay() const
{
    const Core& core = GetCore();
    return core.GetVirtualDisplay()->GetIntersection(m_tool->GetController(),
                                                     core.GetMenuStateMachine()->AreMenusOpen());
}

int DefaultToolMenuAction::GetHand() const
{
    return m_tool->IsRightHand() ? 0 : 1;
}

TabletIntersection DefaultToolMenuAction::PointAtTablet(const MenuViewIntersection& display) const
{
    const TabletIntersection hit = GetCore().GetTablet()->GetIntersection(m_tool->GetController());
    return hit.distance > 0 && (!IsHit(display) || hit.distance < display.distance) ? hit : TabletIntersection{};
}

bool DefaultToolMenuAction::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button != Controller::Trigger)
        return button == Controller::Menu;

    const MenuViewIntersection hit = PointAtDisplay();
    if (const TabletIntersection tablet = PointAtTablet(hit); tablet.distance > 0)
    {
        GetCore().GetTablet()->OnTriggerDown(tablet);
        return true;
    }
    if (IsHit(hit))
        GetCore().GetVirtualDisplay()->CursorDown(hit);
    return IsHit(hit);
}

bool DefaultToolMenuAction::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    if (button == Controller::Menu)
        GetCore().GetMenuStateMachine()->OnMenuButton();
    if (button != Controller::Trigger)
        return button == Controller::Menu;

    const MenuViewIntersection hit = PointAtDisplay();
    Tablet& tablet = *GetCore().GetTablet();
    if (const TabletIntersection onTablet = PointAtTablet(hit); onTablet.distance > 0 || tablet.IsDrawing(GetHand()))
    {
        tablet.OnTriggerUp(onTablet.distance > 0 ? onTablet : TabletIntersection{.id = GetHand()});
        return onTablet.distance > 0;
    }
    if (IsHit(hit))
    {
        controller->SetHapticPulse(2);
        GetCore().GetVirtualDisplay()->CursorUp(hit);
    }
    return IsHit(hit);
}

void DefaultToolMenuAction::Update(float)
{
    VirtualDisplay& display = *GetCore().GetVirtualDisplay();
    const MenuViewIntersection hit = PointAtDisplay();
    const int hand = GetHand();
    Tablet& tablet = *GetCore().GetTablet();
    const TabletIntersection onTablet = PointAtTablet(hit);
    const bool wasOnTablet = std::exchange(m_isOnTablet, onTablet.distance > 0);
    if (m_isOnTablet)
    {
        tablet.OnPointerMove(onTablet);
        DrawRay(onTablet.distance);
    }
    else if (wasOnTablet)
        tablet.OnPointerLeave(hand);

    if (IsHit(hit) && !m_isOnTablet)
    {
        display.CursorMove(hit);
        DrawRay(hit.distance);
    }
    else if (display.GetPrevIntersection(hand) != -1)
        display.ReleaseCursor(hand);
    ScrollWithStick(hit);
}

void DefaultToolMenuAction::DrawRay(float length) const
{
    if (const auto* pointer = m_tool->GetComponent<LinePointerComponent>())
        pointer->DrawLine(m_tool->GetController(), length, k_rayWidth, Hands::GetColor("Accent"), false);
}

void DefaultToolMenuAction::ScrollWithStick(const MenuViewIntersection& hit)
{
    auto* swipe = m_tool->GetComponent<SwipeControlComponent>();
    if (!swipe || !swipe->UsesThumbstick())
        return;

    Controller& controller = *m_tool->GetController();
    const glm::vec2 stick = Hands::GetAxis(controller);
    if (glm::length(stick) < k_stickCentre)
        m_sideScrollReady = true;
    if (!IsHit(hit) || Hands::GetButtonState(controller, Controller::Touchpad) != Controller::Touched)
        return;

    const auto scroll = [&](float delta) {
        GetCore().GetEventManager()->Post(ZR::BasicEvents::OnScrollEvent{delta, true, hit.id},
                                          VirtualDisplay::GetMask(hit.view));
        // Or the stick would also move the user.
        swipe->ResetActiveMode();
    };
    if (std::abs(stick.y) > k_scrollThreshold)
        scroll(stick.y * k_scrollPerFrame);
    if (std::abs(stick.x) > k_scrollThreshold && std::exchange(m_sideScrollReady, false))
        scroll(stick.x);
}
