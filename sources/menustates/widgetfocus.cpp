/*
 * Walks from the kept widget up to the root of its menu, hiding the visible siblings on each level
 * and blanking each ancestor's colours. What was changed is recorded, so End restores that and
 * nothing else.
 */
#include "menustates/widgetfocus.h"

#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"

void WidgetFocus::Begin(GUIActor& kept)
{
    if (std::exchange(m_isActive, true))
        return;

    GUIActor* branch = &kept;
    while (GUIActor* parent = branch->GetParent())
    {
        m_cleared.emplace_back(parent, parent->GetRenderProxy().m_colors);
        parent->SetColor(glm::vec4(0));
        parent->ForEachChild([&](GUIActor* sibling) {
            // Siblings that were hidden already are not recorded; otherwise End would show them.
            if (sibling == branch || !sibling->IsVisible())
                return;
            sibling->SetVisible(false);
            m_hidden.push_back(sibling);
        });
        branch = parent;
    }
    ShowPanels(false);
}

void WidgetFocus::End()
{
    if (!std::exchange(m_isActive, false))
        return;

    // The exchange also empties the list for the next Begin.
    for (GUIActor* actor : std::exchange(m_hidden, {}))
        actor->SetVisible(true);
    for (auto& [actor, colors] : std::exchange(m_cleared, {}))
        actor->GetRenderProxy().m_colors = std::move(colors);
    ShowPanels(true);
}

void WidgetFocus::ShowPanels(bool show)
{
    for (const int view : m_hiddenViews)
        m_display->SetViewVisible(view, show);
}
