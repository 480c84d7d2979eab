// The half of VirtualDisplay that turns the controllers' rays into pointer events.

#include "virtualdisplay/virtualdisplay.h"

#include "zrframework/zrassert.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"

#include <utility>

using namespace DisplayView;

uint8_t VirtualDisplay::GetMask(int view)
{
    constexpr uint8_t k_toolbar = 2, k_toolMenuFrame = 4, k_wrist = 32;
    // The radial views have no initialiser and so get 0, no group at all.
    constexpr uint8_t k_masks[Count] = {ZR::EVENT_GROUP_DESKTOP, k_toolbar,
                                        k_toolMenuFrame | ZR::EVENT_GROUP_RIGHT_HAND | ZR::EVENT_GROUP_LEFT_HAND,
                                        k_wrist};
    return IsView(view) ? k_masks[view] : 0;
}

int VirtualDisplay::GetControllerIndex(const ZR::VR::IControllerPtr& controller) const
{
    for (const int hand : {0, 1})
    {
        // Without the null test, a null controller would match a hand that has none.
        if (controller && controller == m_hands[hand].controller)
            return hand;
    }
    QZASSERT(false, "[VirtualDisplay] Uknown controller");
    return -1;
}

MenuViewIntersection VirtualDisplay::GetIntersection(ZR::VR::IControllerPtr controller, bool allViews)
{
    const int hand = GetControllerIndex(controller);
    // Also keeps a null controller from being dereferenced below. The miss carries hand -1, which
    // the cursor methods ignore.
    if (!IsHand(hand))
        return {.distance = MenuViewIntersection::k_miss, .id = hand};

    const ZR::VRWorldTransform& world = *m_world;
    const glm::vec3 origin = world.TransformPoint(controller->GetPointerPosition());
    // The third column is the pointer's z axis, and it points along negative z. The vector is not
    // normalised here, and hit distances are counted in its length.
    const glm::vec3 direction = -world.TransformMatrix(controller->GetPointerTransform())[2];
    if (allViews)
        return GetIntersection(origin, direction, hand);
    if (!TakesRays(Wrist))
    {
        // The cursor would otherwise stay where the last hit left it.
        m_hands[hand].cursors[Wrist].visible = false;
        return {.distance = MenuViewIntersection::k_miss, .view = Wrist, .id = hand};
    }
    return PointAt(Wrist, origin, direction, hand);
}

/// A view that is not drawn must not catch the ray, or a hidden tool bar would still choose tools.
bool VirtualDisplay::TakesRays(int view) const
{
    // The main view is still drawn beyond this point, but the ray passes through it: at a
    // dedication of 0.6 it has at most 0.4 opacity and can no longer be pointed at.
    constexpr float k_mainGoneFrom = 0.5f;
    return IsViewVisible(view) && (view != Main || m_geometry.dedication < k_mainGoneFrom);
}

MenuViewIntersection VirtualDisplay::GetIntersection(glm::vec3 origin, glm::vec3 direction, int hand)
{
    HideCursor(hand);
    MenuViewIntersection nearest{.distance = MenuViewIntersection::k_miss, .view = Wrist, .id = hand};
    for (const int view : {Toolbar, ToolMenu, Main, Wrist})
    {
        if (!TakesRays(view))
            continue;
        const MenuViewIntersection hit = PointAt(view, origin, direction, hand);
        // The first hit replaces the negative k_miss, later ones only if strictly nearer. With the
        // tool bar at 2.0 and the main view at 1.5, the main view wins; equal distances go to the
        // view listed first.
        if (hit.distance > 0 && (nearest.distance < 0 || hit.distance < nearest.distance))
            nearest = hit;
    }

    // The wrist menu shields the panels behind it.
    if (nearest.view == Wrist && IsHand(hand))
    {
        // PointAt has shown a cursor in each panel the ray met, even those behind the nearest. A
        // complete miss also comes here, since the search starts out with Wrist.
        for (const int view : {Main, Toolbar, ToolMenu})
            m_hands[hand].cursors[view].visible = false;
    }
    return nearest;
}

MenuViewIntersection VirtualDisplay::PointAt(int view, const glm::vec3& origin, const glm::vec3& direction, int hand)
{
    // The hit is computed for any hand index, but only a valid hand has a cursor to update.
    // CursorMove reads the position stored here, so pointing must come before moving.
    MenuViewIntersection hit = GetPanel(view).Intersect(origin, direction);
    hit.view = view;
    hit.id = hand;
    if (IsHand(hand))
    {
        Cursor& cursor = m_hands[hand].cursors[view];
        cursor.position = hit.normalizedPosition;
        cursor.visible = hit.distance >= 0;
    }
    return hit;
}

void VirtualDisplay::PostButton(int view, int hand, bool pressed)
{
    if (!m_events || !IsView(view) || !IsHand(hand))
        return;
    // Remembered so that ReleaseButtons can later release exactly the views that were pressed.
    m_hands[hand].cursors[view].pressed = pressed;
    m_events->Post(ZR::BasicEvents::GUIPointerButton{.pressed = pressed, .pointer = hand}, GetMask(view));
}

void VirtualDisplay::ReleaseButtons(int hand)
{
    // The hand must be valid; both callers check it. Views without a press get no event.
    for (int view = 0; view < Count; ++view)
    {
        if (m_hands[hand].cursors[view].pressed)
            PostButton(view, hand, false);
    }
}

/// The hand points far outside every widget of the view, so that none stays hovered once the ray has gone.
void VirtualDisplay::PostLeave(int view, int hand)
{
    constexpr float k_nowhere = -1e6f;
    // The IsView test also covers a previous view of -1, when the hand has not pointed at anything
    // yet.
    if (m_events && IsView(view))
        m_events->Post(ZR::BasicEvents::GUIPointerMove{k_nowhere, k_nowhere, hand}, GetMask(view));
}

void VirtualDisplay::CursorDown(MenuViewIntersection hit) { PostButton(hit.view, hit.id, true); }

void VirtualDisplay::CursorUp(MenuViewIntersection hit) { PostButton(hit.view, hit.id, false); }

void VirtualDisplay::CursorMove(MenuViewIntersection hit)
{
    // A distance of 0 is that of a default intersection, neither hit nor miss, and changes
    // nothing.
    if (!m_events || !IsView(hit.view) || !IsHand(hit.id) || hit.distance == 0)
        return;
    Hand& hand = m_hands[hit.id];
    if (hit.distance < 0)
    {
        ReleaseButtons(hit.id);
        // The previous view is kept on a miss, so GetPrevIntersection still names it.
        return PostLeave(hand.previousView, hit.id);
    }

    // Going from the tool bar to the main view releases a held button and ends hovering on the
    // tool bar before the main view hears of the move.
    if (const int previous = std::exchange(hand.previousView, hit.view); previous != -1 && previous != hit.view)
    {
        ReleaseButtons(hit.id);
        PostLeave(previous, hit.id);
    }

    // Pointer events have y from -1 to 1 and x widened by the aspect: at 1.5, a position of (0.5,
    // 0.2) is posted as (0.75, 0.2).
    const glm::vec2 point = hand.cursors[hit.view].position * glm::vec2(GetSurface(hit.view).aspect, 1);
    m_events->Post(ZR::BasicEvents::GUIPointerMove{point.x, point.y, hit.id}, GetMask(hit.view));
}

void VirtualDisplay::HideCursor(int hand)
{
    if (!IsHand(hand))
        return;
    for (Cursor& cursor : m_hands[hand].cursors)
        cursor.visible = false;
}

void VirtualDisplay::ReleaseCursor(int hand)
{
    if (!IsHand(hand))
        return;
    ReleaseButtons(hand);
    // Resetting to -1 means that a second call posts no further leave, and the next view entered
    // starts afresh.
    PostLeave(std::exchange(m_hands[hand].previousView, -1), hand);
}

int VirtualDisplay::GetPrevIntersection(int hand) const { return IsHand(hand) ? m_hands[hand].previousView : -1; }
