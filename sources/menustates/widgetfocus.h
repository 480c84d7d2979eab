#pragma once

#include <glm/vec4.hpp>

#include <utility>
#include <vector>

class GUIActor;
class VirtualDisplay;

/// Clears the view while a control is dragged: all else of its menu, and the tool panels, make way for the volume.
/// No actor of the menu may be destroyed between `Begin` and `End`.
class WidgetFocus
{
public:
    explicit WidgetFocus(VirtualDisplay* display) : m_display(display) {}

    /// Each does nothing if it was the last to be called.
    void Begin(GUIActor& kept);
    void End();

    bool IsActive() const { return m_isActive; }

private:
    void ShowToolPanels(bool show);

    VirtualDisplay* m_display;
    bool m_isActive = false;
    std::vector<GUIActor*> m_hidden;
    std::vector<std::pair<GUIActor*, std::vector<glm::vec4>>> m_cleared; ///< The ancestors, with their colours.
};
