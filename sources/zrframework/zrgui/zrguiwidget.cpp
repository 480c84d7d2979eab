/*
 * Connects an actor to the event manager and hands pointer events with a valid index to the
 * virtual handlers. Subscribe records the manager, the mask and the widget itself. Unsubscribe
 * clears only the last of these, so Resubscribe can run both in turn with the stored values.
 */
#include "zrframework/zrgui/zrguiwidget.h"

namespace
{
bool IsPointer(int index) { return index >= 0 && index < GUIActor::k_pointerCount; }
} // namespace

void GUIWidget::Subscribe(ZR::EventManager* manager, uint8_t mask)
{
    GUIActor::Subscribe(manager, mask);
    m_manager = manager;
    m_eventMask = mask;
    m_subscriber = this;
    manager->Subscribe<PointerMove>(this, mask);
    manager->Subscribe<PointerButton>(this, mask);
    manager->Subscribe<Scroll>(this, mask);
}

void GUIWidget::Unsubscribe()
{
    GUIActor::Unsubscribe();
    if (m_manager)
        m_manager->UnsubscribeAll(this);
    m_subscriber = nullptr;

    // No event will say that the pointer has left or let go.
    m_hovered = {};
    m_pressed = false;
}

void GUIWidget::Resubscribe()
{
    if (m_subscriber != this)
        return;
    // This also forgets hover and press, so a widget held down at this moment no longer counts as
    // pressed afterwards.
    Unsubscribe();
    Subscribe(m_manager, m_eventMask);
}

void GUIWidget::SetInteractive(bool interactive)
{
    GUIActor::SetInteractive(interactive);
    m_interactive = interactive;
}

bool GUIWidget::TakesInput() const { return m_interactive && IsEnabled() && IsShown(); }

ZR::BasicEvents::GUIAction GUIWidget::MakeAction(int pointer) const
{
    return {.action = GetAction(), .argument = GetArgument(), .isClick = false, .pointer = pointer};
}

void GUIWidget::EventReceiver_OnEvent(const PointerMove& event)
{
    if (IsPointer(event.pointer))
        OnPointerMove({event.x, event.y}, event.pointer);
}

void GUIWidget::EventReceiver_OnEvent(const PointerButton& event)
{
    if (IsPointer(event.pointer))
        OnPointerButton(event);
}

void GUIWidget::EventReceiver_OnEvent(const Scroll& event)
{
    // A scroll carries its pointer index in `target`, so the range check applies to that.
    if (IsPointer(event.target))
        OnScroll(event);
}
