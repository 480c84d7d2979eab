// The part of AppTest that works the menus.

#include "support/application/apptest.h"

#include "menustates/menustatemachine.h"
#include "zrframework/zrevents/keycodes.h"

namespace
{
// Asks only the menu state on top, and answers null alike for no state, a state without widgets
// and an unknown name, so `HasWidget` can be asked at any of these moments.
GUIActor* FindWidget(Core& core, const std::string& name)
{
    const MenuState* top = core.GetMenuStateMachine()->GetCurrentState();
    return top && top->GetWidgets() ? top->GetWidgets()->FindActor(name) : nullptr;
}
} // namespace

bool AppTest::HasWidget(const std::string& name) { return FindWidget(GetCore(), name) != nullptr; }

GUIActor& AppTest::Widget(const std::string& name)
{
    if (GUIActor* widget = FindWidget(GetCore(), name))
        return *widget;
    throw std::logic_error("The menu has no widget named " + name);
}

glm::vec2 AppTest::WidgetPixel(const GUIActor& widget, glm::vec2 place)
{
    const GUIRect rect = widget.GetRect();
    const glm::vec2 point = glm::mix(glm::vec2(rect.left, rect.top), glm::vec2(rect.right, rect.bottom), place);
    // The rect is measured from the window's centre in half window heights, with y up, while
    // pixels run down from the top left. In an 800 by 600 window, (0, 0) gives (400, 300) and (1,
    // 1) gives (700, 0).
    return (glm::vec2(m_windowSize) + glm::vec2(point.x, -point.y) * float(m_windowSize.y)) / 2.0f;
}

void AppTest::ClickWidget(const GUIActor& widget) { Click(WidgetPixel(widget)); }

void AppTest::DragWidget(const std::string& name, glm::vec2 from, glm::vec2 to)
{
    constexpr int k_moves = 4;
    // Both ends are fixed before the press, so a widget that moves with the drag does not shift
    // its target.
    const glm::vec2 start = WidgetPixel(Widget(name), from), end = WidgetPixel(Widget(name), to);
    MoveMouse(start);
    Step();
    SetMouseButton(true);
    for (int move = 1; move <= k_moves; ++move)
    {
        // Stepping before each move gives the press and every quarter of the way an update of
        // their own.
        Step();
        MoveMouse(glm::mix(start, end, float(move) / k_moves));
    }
    Step();
    SetMouseButton(false);
    Step();
}

void AppTest::PressMenuKey()
{
    TapKey(ZR::KEY_LEFT_CONTROL);
    Step();
    Step(5, 0.11f);
}
