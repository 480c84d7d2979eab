/*
 * Turns pointer input into posted events for four widgets. Moves keep a hover flag for each
 * pointer, while in Button, CheckBox and Draggable m_pressed carries a press over to its release,
 * so that a release whose press began elsewhere is no click. The two draggable widgets also hold a
 * grab across moves, which Unsubscribe drops.
 */
#include "zrframework/zrgui/zrguibuttons.h"

#include <utility>

using namespace ZR::BasicEvents;

void Button::OnPointerMove(const glm::vec2& point, int pointer)
{
    const bool inside = TakesInput() && IsHit(point);
    // The exchange stores the new state and yields the old one, so a pointer resting on the button
    // posts nothing further.
    if (std::exchange(m_hovered[pointer], inside) != inside)
        Post(GUIHover{GetArgument(), pointer, inside});
}

void Button::OnPointerButton(const PointerButton& event)
{
    // On a release m_pressed becomes false, while wasPressed still tells whether the press began
    // here.
    const bool wasPressed = std::exchange(m_pressed, event.pressed && IsUnder(event.pointer));
    if (m_pressed)
    {
        Post(GUIPress{GetAction(), GetArgument(), event.pointer});
    }
    else if (wasPressed && IsUnder(event.pointer))
    {
        GUIAction click = MakeAction(event.pointer);
        click.isClick = true;
        Post(click);
    }
}

void CheckBox::OnPointerMove(const glm::vec2& point, int pointer) { m_hovered[pointer] = TakesInput() && IsHit(point); }

void CheckBox::OnPointerButton(const PointerButton& event)
{
    const bool wasPressed = std::exchange(m_pressed, event.pressed && IsUnder(event.pointer));
    if (event.pressed || !wasPressed || !IsUnder(event.pointer))
        return;

    // The toggle comes before the action is filled in, so that `checked` carries the new state.
    SetChecked(!GetChecked());
    GUIAction change = MakeAction(event.pointer);
    change.checked = GetChecked();
    Post(change);
}

void Draggable::Layout(const GUIViewport& viewport, float dt, bool)
{
    GUIActor::Layout(viewport, dt, false);
    // Overwrites the centre that the base layout worked out, so it has to come second.
    m_centre = m_position;
}

void Draggable::OnPointerMove(const glm::vec2& point, int pointer)
{
    // The pointer that holds it stays over it, however fast it moves.
    if (!m_dragging)
        m_hovered[pointer] =
            TakesInput() && GUIRect::Around(m_position, m_halfSize).Contains(point) && m_clipRect.Contains(point);
    else if (m_hovered[pointer])
        m_position = point;
}

void Draggable::Unsubscribe()
{
    GUIWidget::Unsubscribe();
    m_dragging = false;
}

void Draggable::OnPointerButton(const PointerButton& event)
{
    // The pointer that holds it lets go even where the handle no longer takes input.
    const bool wasPressed = std::exchange(m_pressed, false);
    if (!event.pressed && m_hovered[event.pointer])
        m_dragging = false;
    if (!IsUnder(event.pointer) || event.handled)
        return;

    m_pressed = m_dragging = event.pressed;
    // Pointers are numbered 0 and 1. The other one's flag is cleared, and not renewed during a
    // drag, so its moves cannot pull the handle away.
    m_hovered[1 - event.pointer] = false;
    if (event.pressed)
        event.handled = true;
    else if (wasPressed)
        Post(GUIAction{.action = GetAction(), .isClick = true});
}

void DraggableWindow::OnPointerMove(const glm::vec2& point, int pointer)
{
    // A point that fails this test but lies within the rectangle only suspends a grab: nothing is
    // posted, and the drag goes on at the next hit.
    m_hovered[pointer] = TakesInput() && IsHit(point);
    if (m_hovered[pointer])
    {
        m_lastPoint[pointer] = point;
        if (m_grabbed[pointer])
            PostDrag(pointer, true);
    }
    else if (!GetRect().Contains(point) && std::exchange(m_grabbed[pointer], false))
    {
        PostDrag(pointer, false);
    }
}

void DraggableWindow::Unsubscribe()
{
    GUIWidget::Unsubscribe();
    m_grabbed = {};
}

void DraggableWindow::OnPointerButton(const PointerButton& event)
{
    // A drag ends with its release wherever that happens, or the next move over the window would go on with it.
    m_pressed = false;
    if (!event.pressed && std::exchange(m_grabbed[event.pointer], false))
        return PostDrag(event.pointer, false);
    if (!event.pressed || !IsUnder(event.pointer))
        return;

    // The press itself posts no action; the first report comes with the next move over the window.
    m_pressed = m_grabbed[event.pointer] = true;
    event.handled = true;
}

void DraggableWindow::PostDrag(int pointer, bool continues) const
{
    GUIAction drag = MakeAction(pointer);
    // When the pointer has left, this is still the last point recorded over the window.
    drag.value0 = m_lastPoint[pointer].x;
    drag.value1 = m_lastPoint[pointer].y;
    drag.isClick = continues;
    Post(drag);
}
