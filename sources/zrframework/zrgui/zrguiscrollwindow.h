#pragma once

#include "zrframework/zrgui/zrguiwidget.h"

/// Shows part of a longer content, its children, and clips them. Dragging and the wheel scroll it; it keeps its
/// momentum and springs back from beyond its ends. Once a drag moves it, the children ignore that press.
class ScrollWindow : public Cloneable<ScrollWindow, GUIWidget>
{
public:
    void Draw(const glm::mat4& projection, bool recurse = true) override;
    void Unsubscribe() override;
    void Layout(const GUIViewport& viewport, float dt, bool recurse = true) override;

    void SetHorizontal(bool horizontal) { m_axis = horizontal ? 0 : 1; }
    /// Of the content, in points.
    void SetInternalLength(float points) { m_internalLength = points; }
    float GetInternalLength() const { return m_internalLength; }
    /// In GUI units.
    void SetScrollOffset(float offset) { m_offset = offset; }
    float GetScrollOffset() const { return m_offset; }
    /// The content comes to rest on multiples of this, if it is positive.
    void SetSnapInterval(float points) { m_snapInterval = points; }
    /// How far a pointer must be dragged before the content follows, as a share of half the window.
    void SetDragThreshold(float share) { m_dragThreshold = share; }
    /// A locked window ignores pointer movement.
    void SetLocked(bool locked) { m_locked = locked; }
    /// The offset wraps around the content's length and there are no ends.
    void SetWrap(bool wrap) { m_wrap = wrap; }

protected:
    void OnPointerMove(const glm::vec2& point, int pointer) override;
    void OnPointerButton(const PointerButton& event) override;
    void OnScroll(const Scroll& event) override;
    void UpdateMaterial(ZR::MaterialInstance& material) override;

private:
    /// Positions are along the axis, growing in the direction that increases the offset.
    struct Pointer
    {
        float position = 0.0f;
        float grabPosition = 0.0f;
        bool inside = false;
    };

    float GetContentLength() const;
    void KeepOffsetInRange();
    void Glide(float dt);
    void SuspendChildren(bool suspended);
    GUIRect GetContentRect() const;

    int m_axis = 1;
    float m_dragThreshold = 0.1f;
    float m_internalLength = 1.0f;
    float m_snapInterval = 0.0f;
    float m_offset = 0.0f;
    float m_velocity = 0.0f;
    double m_scrollTime = 0.0, m_lastSampleTime = 0.0;
    float m_holdTimer = 0.0f; ///< Until a step of the wheel lets go.
    std::array<Pointer, k_pointerCount> m_pointers{};
    int m_heldPointer = 0;
    bool m_held = false; ///< Momentum and springs are paused.
    bool m_locked = false;
    bool m_childrenSuspended = false;
    bool m_wrap = false;
};
