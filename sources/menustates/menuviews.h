#pragma once

#include "virtualdisplay/displayviews.h"

#include <array>

class GUIActor;
class VirtualDisplay;

/// Which tree of widgets each view of a virtual display shows. Views that are invisible or have none are skipped.
class MenuViews
{
public:
    explicit MenuViews(VirtualDisplay* display) : m_display(display) {}

    /// Borrows the tree until it is replaced; null for none.
    void SetActor(int view, GUIActor* actor) { m_actors.at(view) = actor; }
    GUIActor* GetActor(int view) const { return m_actors.at(view); }

    void Layout(float seconds);
    void Layout(int view, float seconds);
    /// The main view, the tool bar and the tool menu.
    void RenderRoomPanels();
    /// The wrist menu and the radial menus.
    void RenderHandPanels();

private:
    void Render(int view);

    VirtualDisplay* m_display;
    std::array<GUIActor*, DisplayView::Count> m_actors{};
};
