#pragma once

#include "zrframework/zrgui/zrguiwidget.h"

/// Posts GUIHover, GUIPress and, on a release over it, a GUIAction with `isClick` set.
class Button : public Cloneable<Button, GUIWidget>
{
protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;
};

/// A click toggles it and posts a GUIAction with the new state in `checked`.
class CheckBox : public Cloneable<CheckBox, GUIWidget>
{
protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;
};

/// A handle that follows the pointer holding it. Its anchors give its size only. Posts a GUIAction when let go.
class Draggable : public Cloneable<Draggable, GUIWidget>
{
public:
    void Layout(const GUIViewport& viewport, float dt, bool recurse = true) override;
    /// Also ends a drag, whose release it would not hear.
    void Unsubscribe() override;

    glm::vec2 GetPosition() const { return m_position; }
    void SetPosition(const glm::vec2& position) { m_position = position; }
    bool IsDragging() const { return m_dragging; }
    void StopDragging() { m_dragging = false; }

protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;

private:
    glm::vec2 m_position{0.0f};
    bool m_dragging = false;
};

/// An area that reports drags: a GUIAction with the pointer's position in the values for each move, with `isClick`
/// set, and one with it clear when the pointer lets go or leaves.
class DraggableWindow : public Cloneable<DraggableWindow, GUIWidget>
{
public:
    /// Also ends the drags, whose releases it would not hear.
    void Unsubscribe() override;

protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;

private:
    void PostDrag(int pointer, bool continues) const;

    std::array<bool, k_pointerCount> m_grabbed{};
    std::array<glm::vec2, k_pointerCount> m_lastPoint{};
};
