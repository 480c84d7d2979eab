/*
 * Turns pointer positions into handle values and values back into anchors for the handles' actors.
 * A move records where a pointer is, a press ties the nearest handle to it, and later moves and
 * the release drive that handle and post the values. A press relies on the hover and position of
 * the move before it. Children and m_handles are matched by index, so both have to keep the same
 * order.
 */
#include "zrframework/zrgui/zrguisliders.h"

#include "zrframework/zrmaterials/zrmaterial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr float k_handleAspect = 0.6f;
// The slowdown grows per slider height of distance and reaches its limit at 14.4 heights, where a
// handle still follows at a tenth of the pointer's speed.
constexpr float k_slowdownPerHeight = 0.0625f;
constexpr float k_greatestSlowdown = 0.9f;

/// Unlike std::clamp, defined for limits that have crossed.
float Limit(float value, float low, float high) { return std::min(std::max(value, low), high); }
} // namespace

SliderBase::SliderBase(size_t handleCount, bool scrubs) : m_handles(handleCount), m_scrubs(scrubs) {}

void SliderBase::Layout(const GUIViewport& viewport, float dt, bool recurse)
{
    // The handles must have their size before they can be placed.
    GUIActor::Layout(viewport, dt, recurse);
    for (size_t handle = 0; handle < m_handles.size(); ++handle)
        PlaceHandle(handle);
    // No time passes in the second layout, so the frame's dt is not counted twice.
    GUIActor::Layout(viewport, 0.0f, recurse);
}

void SliderBase::Unsubscribe()
{
    GUIWidget::Unsubscribe();
    // Drags end here, because an unsubscribed slider would not hear their release.
    m_pointers = {};
    for (Handle& handle : m_handles)
        handle.dragPointer.reset();
}

void SliderBase::SetRange(float min, float max)
{
    // Values are not limited to the new range; handles that fall outside are shown at the nearer
    // end, from the next layout on.
    m_min = min;
    m_max = max;
}

bool SliderBase::IsDragging() const
{
    return std::ranges::any_of(m_handles, [](const Handle& handle) { return handle.dragPointer.has_value(); });
}

void SliderBase::SetHandleValue(size_t handle, float value)
{
    m_handles[handle].value = value;
    PlaceHandle(handle);
}

float SliderBase::GetHandleHalfWidth(size_t handle) const
{
    const GUIActor* actor = GetChild(static_cast<int>(handle));
    return actor ? actor->GetHalfSize().x : 0.0f;
}

float SliderBase::GetHandlePosition(size_t handle) const
{
    // An empty range puts every handle at the left end instead of dividing by zero.
    const float share = m_max == m_min ? 0.0f : (m_handles[handle].value - m_min) / (m_max - m_min);
    const float margin = GetHandleHalfWidth(handle);
    // The handle's centre, measured from the slider's left edge and kept half a handle away from
    // both ends. For a value of 5 in 0 to 10, half a slider of 1 and half a handle of 0.1, it is
    // 0.1 + 0.5 * 1.8 = 1.
    return margin + Limit(share, 0.0f, 1.0f) * 2 * (m_halfSize.x - margin);
}

void SliderBase::PlaceHandle(size_t handle)
{
    if (GUIActor* actor = GetChild(static_cast<int>(handle)))
        actor->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Absolute,
                            GetHandlePosition(handle) - GetHandleHalfWidth(handle));
}

void SliderBase::SetHandleAspect(size_t handle, float aspect)
{
    if (GUIActor* actor = GetChild(static_cast<int>(handle)))
        actor->SetParameter(GUIAnchorKind::ConstAspect, GUIAnchorUnit::Absolute, aspect);
}

std::optional<size_t> SliderBase::FindNearestHandle(int pointer) const
{
    std::optional<size_t> nearest;
    float nearestDistance = std::numeric_limits<float>::max();
    for (size_t handle = 0; handle < m_handles.size(); ++handle)
    {
        const float distance = std::abs(GetHandlePosition(handle) - m_pointers[pointer].position);
        // Handles at the same value are equally near; the strict comparison alone would keep the
        // first.
        if (distance < nearestDistance || (distance == nearestDistance && PrefersLaterHandle()))
        {
            nearest = handle;
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::optional<size_t> SliderBase::FindDraggedHandle(int pointer) const
{
    // A handle that is not dragged holds an empty optional, which equals no pointer.
    const auto found = std::ranges::find(m_handles, std::optional(pointer), &Handle::dragPointer);
    return found == m_handles.end() ? std::nullopt : std::optional<size_t>(found - m_handles.begin());
}

void SliderBase::OnPointerMove(const glm::vec2& point, int pointer)
{
    Pointer& state = m_pointers[pointer];
    // Cleared first, so a slider that stops taking input does not keep an old hover and report a
    // release.
    state.hovers = false;
    if (!TakesInput())
        return;

    const float previous = std::exchange(state.position, point.x - m_centre.x + m_halfSize.x);
    state.height = point.y - m_centre.y;
    const std::optional<size_t> dragged = FindDraggedHandle(pointer);
    // A dragging pointer hovers wherever it is, so letting go away from the slider is still
    // reported.
    state.hovers = dragged || (!m_handles.empty() && IsHit(point));
    if (!dragged)
        return;

    // The value has to change before Report reads it.
    DragTo(*dragged, pointer, state.position - previous);
    GUIAction change = Report(*dragged, pointer);
    change.isClick = true;
    Post(change);
}

void SliderBase::OnPointerButton(const PointerButton& event)
{
    if (event.pressed)
        Grab(event.pointer);
    else
        Release(event.pointer);
}

void SliderBase::Grab(int pointer)
{
    const std::optional<size_t> nearest = FindNearestHandle(pointer);
    if (!m_pointers[pointer].hovers || !TakesInput() || !nearest)
        return;

    // A pointer drags one handle at a time, even if a second press arrives without a release
    // between.
    if (const std::optional<size_t> previous = FindDraggedHandle(pointer))
        m_handles[*previous].dragPointer.reset();
    // A handle that another pointer was dragging passes to this one.
    m_handles[*nearest].dragPointer = pointer;
    m_pointers[pointer].scrubPosition = m_pointers[pointer].position;
    m_pressed = true;
}

void SliderBase::Release(int pointer)
{
    const bool reacts = m_pointers[pointer].hovers && TakesInput();
    const std::optional<size_t> dragged = FindDraggedHandle(pointer);
    if (dragged)
    {
        // Without movement a plain click still brings the handle to the pointer.
        if (reacts)
            DragTo(*dragged, pointer, 0.0f);
        if (m_scrubs)
            SetHandleAspect(*dragged, k_handleAspect);
        m_handles[*dragged].dragPointer.reset();
    }
    // Has to follow the reset above; the slider stays pressed while another pointer is dragging.
    m_pressed = IsDragging();
    if (!reacts)
        return;

    // A click without a move is still a change of value followed by its end. The first handler may destroy the slider.
    const auto post = GetPoster();
    // Built before anything is posted. If no handle was dragged, for example because the wheel
    // ended the drag, handle 0 is reported and just the closing action is sent.
    GUIAction change = Report(dragged.value_or(0), pointer);
    if (dragged)
    {
        change.isClick = true;
        post(change);
        change.isClick = false;
    }
    post(change);
}

void SliderBase::DragTo(size_t handle, int pointer, float movement)
{
    Pointer& state = m_pointers[pointer];
    float position = state.position;
    if (m_scrubs)
    {
        // Distance beyond the upper or lower edge, in slider heights. With half a height of 0.05
        // and a pointer 0.25 from the centre line it is 2, so the handle follows at 0.875 of the
        // speed and its aspect shrinks from 0.6 to 0.525.
        const float heightsAway = std::max(0.0f, std::abs(0.5f / m_halfSize.y * state.height) - 0.5f);
        const float follow = 1.0f - std::min(heightsAway * k_slowdownPerHeight, k_greatestSlowdown);
        // Level with the slider the handle goes straight to the pointer; away from it, it moves on
        // from its last place by the reduced movement.
        if (heightsAway > 0.0f)
            position = state.scrubPosition + follow * movement;
        SetHandleAspect(handle, follow * k_handleAspect);
    }

    const float margin = GetHandleHalfWidth(handle);
    const float travel = 2 * (m_halfSize.x - margin);
    // Limited so that a drag past an end does not build up distance to be undone first. A handle
    // wider than the slider makes these limits cross.
    state.scrubPosition = Limit(position, margin, margin + travel);
    // Without room to travel the value stays as it is, which also avoids a division by zero.
    if (travel > 0.0f)
        SetHandleValue(handle, std::lerp(m_min, m_max, Limit((position - margin) / travel, 0.0f, 1.0f)));
}

GUIAction SliderBase::Report(size_t, int pointer) const
{
    GUIAction action = MakeAction(pointer);
    action.value0 = m_handles.size() > 0 ? m_handles[0].value : 0.0f;
    action.value1 = m_handles.size() > 1 ? m_handles[1].value : 0.0f;
    return action;
}

bool SliderBase::AcceptScroll(const Scroll& event)
{
    if (!TakesInput() || (event.underPointerOnly && !m_pointers[event.target].hovers))
        return false;
    // Callers also release the handle they change, or the next move would drag it back to the
    // pointer.
    m_pressed = false;
    return true;
}

// For a range of 0 to 50 the default step is 0.5.
float SliderBase::ResolveStep(float step) const { return step == k_noStep ? (m_max - m_min) * 0.01f : step; }

void SliderBase::UpdateMaterial(ZR::MaterialInstance& material)
{
    GUIWidget::UpdateMaterial(material);

    glm::vec2 fill(0.0f);
    // One handle fills from the left edge up to itself, two fill the stretch between them, and
    // other numbers fill nothing.
    if (m_handles.size() == 1)
        fill.y = GetHandlePosition(0);
    else if (m_handles.size() == 2)
        fill = {GetHandlePosition(0), GetHandlePosition(1)};
    material.Set("u_fill", fill / (2 * m_halfSize.x));
    material.Set("u_sliderHovered", float(m_pointers[0].hovers || m_pointers[1].hovers));
}

void Slider::OnScroll(const Scroll& event)
{
    if (!AcceptScroll(event))
        return;

    const float step = ResolveStep(m_increment);
    // Just the direction of the wheel counts, not how far it turned.
    SetValue(Limit(GetValue() + (event.delta > 0 ? step : -step), GetMin(), GetMax()));
    m_handles[0].dragPointer.reset();
    Post(Report(0, event.target));
}

float DoubleSlider::GetScrollChange(float delta, float increment, float decrement) const
{
    const float step = delta > 0 ? increment : decrement;
    // A step that is not set falls back to the lower handle's increment, and if that is not set
    // either, to one percent of the range.
    return glm::sign(delta) * ResolveStep(step == k_noStep ? m_minIncrement : step);
}

void DoubleSlider::OnScroll(const Scroll& event)
{
    if (!AcceptScroll(event))
        return;

    const float position = m_pointers[event.target].position;
    // Positions start at the left edge, so half the width is the middle. Within 5 percent of it
    // neither value changes, though an action is still posted.
    if (position < 0.95f * m_halfSize.x)
    {
        const float change = GetScrollChange(event.delta, m_minIncrement, m_minDecrement);
        // Each value is limited by the other, so the two can meet but not cross.
        SetLower(Limit(GetLower() + change, GetMin(), GetUpper()));
        m_handles[0].dragPointer.reset();
    }
    else if (position > 1.05f * m_halfSize.x)
    {
        const float change = GetScrollChange(event.delta, m_maxIncrement, m_maxDecrement);
        SetUpper(Limit(GetUpper() + change, GetLower(), GetMax()));
        m_handles[1].dragPointer.reset();
    }
    Post(Report(0, event.target));
}

GUIActor* MultiSlider::AddHandle(std::unique_ptr<GUIActor> handle, float value)
{
    // The new value and the new child get the same index just as long as the slider's children are
    // its handles and nothing else.
    m_handles.push_back({value});
    return AddChild(std::move(handle));
}

void MultiSlider::RemoveHandle(int index)
{
    if (index >= 0 && index < GetHandleCount())
        m_handles.erase(m_handles.begin() + index);
}

GUIAction MultiScrubbingSlider::Report(size_t handle, int pointer) const
{
    GUIAction action = MakeAction(pointer);
    action.argument = std::to_string(handle);
    // A slider without handles can still report a release; it gives index 0 and a value of 0.
    action.value0 = handle < m_handles.size() ? m_handles[handle].value : 0.0f;
    return action;
}
