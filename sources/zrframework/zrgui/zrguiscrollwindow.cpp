/*
 * Scrolls by moving an offset along one axis and shifting the children's rectangle by it. Pointer
 * and wheel events change the offset directly and leave a speed behind; Layout advances the clock
 * and, unless the content is held, lets Glide apply springs and damping to that speed. Layout also
 * narrows the clip rectangle that Draw turns into a scissor box, so it has to run before Draw.
 */
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrtextengine/textengine.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float k_longestStep = 0.1f;
constexpr float k_endMargin = 0.7f; ///< Of half the window: what stays in view at the far end.
// Stiffness is acceleration per unit of displacement; damping is the share of the speed lost per
// second.
constexpr float k_endStiffness = 60.0f, k_endDamping = 10.0f;
constexpr float k_snapStiffness = 200.0f, k_glideDamping = 5.0f, k_settleDamping = 20.0f;
constexpr float k_longestSnapStep = 1.0f / 30; ///< The snapping spring is too stiff to be stable beyond this.
constexpr float k_wheelStep = -0.15f, k_greatestWheelStep = 0.2f, k_greatestWheelSpeed = 15.0f;
constexpr float k_wheelHoldSeconds = 0.075f;

/// Confines drawing, queued text included, to a rectangle of pixels.
class ScopedScissor
{
public:
    ScopedScissor(const glm::ivec2& origin, const glm::ivec2& size) : m_wasEnabled(glIsEnabled(GL_SCISSOR_TEST))
    {
        // Text queued so far belongs outside the rectangle and has to be drawn before the scissor
        // changes. The destructor flushes for the opposite reason: text queued inside must still
        // be clipped.
        TextEngine::GetInstance().Flush();
        glGetIntegerv(GL_SCISSOR_BOX, m_previous);
        glEnable(GL_SCISSOR_TEST);
        // OpenGL rejects a negative size, which a rectangle clipped away entirely could give.
        glScissor(origin.x, origin.y, std::max(size.x, 0), std::max(size.y, 0));
    }

    ~ScopedScissor()
    {
        TextEngine::GetInstance().Flush();
        // Putting the old box back lets one scrolling window be drawn inside another.
        glScissor(m_previous[0], m_previous[1], m_previous[2], m_previous[3]);
        if (!m_wasEnabled)
            glDisable(GL_SCISSOR_TEST);
    }

private:
    bool m_wasEnabled;
    GLint m_previous[4] = {};
};
} // namespace

void ScrollWindow::Draw(const glm::mat4& projection, bool recurse)
{
    if (!IsVisible())
        return;

    // Scissor boxes count pixels from the lower left corner, while GUI units have their origin in
    // the middle and reach 1 up and down. If projection[0][0] is 0.5625, half the view is 1.778
    // wide, so a left edge at -1 is 0.778 from the corner, or 420 pixels at 1080 pixels of height.
    const glm::vec2 fromViewCorner(m_clipRect.left + 1.0f / projection[0][0], m_clipRect.bottom + 1.0f);
    const ScopedScissor scissor(glm::ivec2(glm::round(fromViewCorner / m_unitsPerPixel)),
                                glm::ivec2(glm::round(2.0f * m_clipRect.GetHalfSize() / m_unitsPerPixel)));
    GUIActor::Draw(projection, recurse);
}

void ScrollWindow::UpdateMaterial(ZR::MaterialInstance& material)
{
    GUIWidget::UpdateMaterial(material);
    // The visible part as shares of the content: an offset of 1 in a window 2 long over a content
    // of 4 gives 0.25 and 0.75.
    material.Set("u_fill", glm::vec2(m_offset, m_offset + 2 * m_halfSize[m_axis]) / GetContentLength());
}

void ScrollWindow::Unsubscribe()
{
    GUIWidget::Unsubscribe();
    // A hold left over from a press would keep Glide from running.
    m_held = m_locked = false;
}

void ScrollWindow::Layout(const GUIViewport& viewport, float dt, bool recurse)
{
    m_scrollTime += dt;
    // Just a hold by the wheel runs out; one by a pointer has a timer of zero and lasts until the
    // release.
    if (m_held && m_holdTimer > 0.0f)
    {
        m_holdTimer -= dt;
        m_held = m_holdTimer > 0.0f;
    }

    const float step = std::min(dt, k_longestStep);
    // The window's own rectangle is needed first; the children wait until the offset is final.
    GUIActor::Layout(viewport, step, false);
    KeepOffsetInRange();
    if (!m_held)
    {
        // A step of 0.05 s is cut into two of 0.025 s when snapping.
        const int slices = m_snapInterval > 0.0f ? std::max(1, int(std::ceil(step / k_longestSnapStep))) : 1;
        for (int slice = 0; slice < slices; ++slice)
            Glide(step / slices);
        // Children get input back here and not in the release handler, so the release that ends a
        // drag does not click one of them.
        if (m_childrenSuspended)
            SuspendChildren(false);
    }

    m_clipRect = GetRect().ClippedTo(m_clipRect);
    if (recurse)
        LayoutChildren(GetContentRect(), viewport, step);
    else
        SetClipRect({m_clipRect.left, m_clipRect.top}, {m_clipRect.right, m_clipRect.bottom});
}

float ScrollWindow::GetContentLength() const
{
    return std::max(m_internalLength * GetUnitsPerPoint()[m_axis], 2 * m_halfSize[m_axis]);
}

void ScrollWindow::KeepOffsetInRange()
{
    const float length = GetContentLength();
    if (length <= 2 * m_halfSize[m_axis])
        m_offset = m_velocity = 0.0f;
    // One length is added or taken per layout: with a length of 4, -0.5 becomes 3.5.
    if (m_wrap && m_offset < 0.0f)
        m_offset += length;
    if (m_wrap && m_offset > length)
        m_offset -= length;
}

void ScrollWindow::Glide(float dt)
{
    const float snap = m_snapInterval * GetUnitsPerPoint()[m_axis];
    const bool snaps = snap > 0.0f;
    const float margin = k_endMargin * m_halfSize[m_axis];
    const float farEnd = GetContentLength() - (snaps ? margin - std::fmod(margin, snap) : 0.0f);

    float damping = k_glideDamping;
    if (!m_wrap && (m_offset < 0.0f || m_offset > farEnd))
    {
        m_velocity += ((m_offset < 0.0f ? 0.0f : farEnd) - m_offset) * k_endStiffness * dt;
        damping = k_endDamping;
    }
    else if (snaps)
    {
        // The signed distance to the nearest multiple: 0.5 with steps of 0.3 gives -0.1, which
        // pushes the content on to 0.6.
        const float fromStep = std::remainder(m_offset, snap);
        m_velocity -= k_snapStiffness * fromStep * dt;
        // Close to a step and nearly still, stronger damping stops the content from swinging
        // around it.
        if (std::abs(fromStep) < 0.3f * snap && std::abs(m_velocity) < 0.1f)
            damping = k_settleDamping;
    }
    // The speed is updated before the offset that uses it; the reverse order would feed energy
    // into the springs.
    m_velocity -= m_velocity * damping * dt;
    m_offset += m_velocity * dt;
}

GUIRect ScrollWindow::GetContentRect() const
{
    GUIRect content = GetRect();
    if (m_axis == 0)
    {
        content.left -= m_offset;
        content.right = content.left + GetContentLength();
    }
    else
    {
        // The vertical axis points up, so a growing offset lifts the content and reveals what is
        // below.
        content.top += m_offset;
        content.bottom = content.top - GetContentLength();
    }
    return content;
}

void ScrollWindow::SuspendChildren(bool suspended)
{
    m_childrenSuspended = suspended;
    GUIActor::SetInteractive(!suspended);
}

void ScrollWindow::OnPointerMove(const glm::vec2& point, int pointer)
{
    if (m_locked)
        return;

    Pointer& state = m_pointers[pointer];
    const GUIRect window = GetRect();
    // Stored before the early returns below, so that the next move is measured from here and not
    // from an old point.
    const float previous = std::exchange(state.position, m_axis == 0 ? window.right - point.x : point.y - window.top);
    // While the content is held the pointer counts as inside, so a release beyond the edge still
    // ends the drag.
    state.inside = m_held || IsHit(point);
    if (!m_held || m_holdTimer > 0.0f || m_heldPointer != pointer)
        return;

    if (!m_childrenSuspended)
    {
        // With a share of 0.1 and half a window of 0.8, the pointer has to travel more than 0.08.
        // That distance is not made up afterwards, so the content does not jump.
        if (std::abs(state.grabPosition - state.position) <= m_dragThreshold * m_halfSize[m_axis])
            return;
        SuspendChildren(true);
    }

    // A mouse reports many moves in a frame. All of them scroll; the first gives the speed.
    const float delta = state.position - previous;
    m_offset += delta;
    // The clock advances in Layout alone, so equal times mean another move in the same frame and a
    // division by zero.
    if (m_scrollTime != m_lastSampleTime)
        m_velocity = delta / float(m_scrollTime - std::exchange(m_lastSampleTime, m_scrollTime));
}

void ScrollWindow::OnPointerButton(const PointerButton& event)
{
    Pointer& state = m_pointers[event.pointer];
    m_pressed = event.pressed && state.inside && IsShown();
    if (!state.inside)
        return;

    m_holdTimer = 0.0f;
    // On a release the speed is left alone, and Glide carries it on as momentum.
    m_held = m_pressed;
    if (!m_pressed)
        return;

    SuspendChildren(false);
    m_heldPointer = event.pointer;
    m_velocity = 0.0f;
    state.grabPosition = state.position;
    // The first speed is then measured from the press and not from an earlier drag.
    m_lastSampleTime = m_scrollTime;
}

void ScrollWindow::OnScroll(const Scroll& event)
{
    if (!IsShown() || (event.underPointerOnly && !m_pointers[event.target].inside))
        return;

    // A delta of 1 scrolls by -0.15, and a delta of 2 is capped at -0.2.
    const float delta = std::clamp(event.delta * k_wheelStep, -k_greatestWheelStep, k_greatestWheelStep);
    const float farEnd = m_internalLength * GetUnitsPerPoint()[m_axis] - k_endMargin * m_halfSize[m_axis];
    // Beyond an end the wheel works just in the direction back; returning before the hold leaves
    // the spring free to act.
    if (delta == 0.0f || (!m_wrap && (delta < 0.0f ? m_offset < 0.0f : m_offset > farEnd)))
        return;

    m_held = true;
    m_holdTimer = k_wheelHoldSeconds;
    m_offset += delta;
    const float elapsed = float(m_scrollTime - std::exchange(m_lastSampleTime, m_scrollTime));
    // Two events in one frame have no time between them; the floor avoids dividing by zero and the
    // clamp bounds the result.
    m_velocity = std::clamp(delta / std::max(elapsed, 1e-6f), -k_greatestWheelSpeed, k_greatestWheelSpeed);
}
