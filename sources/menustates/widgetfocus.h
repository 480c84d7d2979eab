#pragma once

#include "virtualdisplay/displayviews.h"

#include <glm/vec4.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

class GUIActor;
class VirtualDisplay;

/// Clears the view while a control is dragged: all else of its menu, and the other panels, make way for the volume.
/// No actor of the menu may be destroyed between `Begin` and `End`.
class WidgetFocus
{
public:
    /// `hiddenViews` are the panels hidden meanwhile; a main menu's control hides the tool panels.
    explicit WidgetFocus(VirtualDisplay* display,
                         std::initializer_list<int> hiddenViews = {DisplayView::Toolbar, DisplayView::ToolMenu})
        : m_display(display), m_hiddenViews(hiddenViews)
    {
    }

    /// Each does nothing if it was the last to be called.
    void Begin(GUIActor& kept);
    void End();

    bool IsActive() const { return m_isActive; }

private:
    void ShowPanels(bool show);

    VirtualDisplay* m_display;
    std::vector<int> m_hiddenViews;
    bool m_isActive = false;
    std::vector<GUIActor*> m_hidden;
    std::vector<std::pair<GUIActor*, std::vector<glm::vec4>>> m_cleared; ///< The ancestors, with their colours.
};
