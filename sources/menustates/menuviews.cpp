/*
 * Lays out and draws the widget trees assigned to the views of a virtual display. Every frame step
 * goes view by view: layout fits a tree to its view's surface, and rendering draws it between
 * binding and unbinding that view.
 */
#include "menustates/menuviews.h"

#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrtextengine/textengine.h"

void MenuViews::Layout(float seconds)
{
    for (int view = 0; view < DisplayView::Count; ++view)
    {
        if (m_display->IsViewVisible(view))
            Layout(view, seconds);
    }
}

void MenuViews::Layout(int view, float seconds)
{
    if (GUIActor* actor = GetActor(view))
        actor->Layout(m_display->GetSurface(view), seconds);
}

void MenuViews::RenderRoomPanels()
{
    for (const int view : {DisplayView::Main, DisplayView::Toolbar, DisplayView::ToolMenu})
        Render(view);
}

void MenuViews::RenderHandPanels()
{
    for (const int view : {DisplayView::Wrist, DisplayView::LeftRadial, DisplayView::RightRadial})
        Render(view);
}

void MenuViews::Render(int view)
{
    if (!m_actors[view] || !m_display->IsViewVisible(view))
        return;

    // The text is flushed while the view is still bound, so that it lands in this view, and before
    // the cursor, which is thus drawn over it.
    m_display->Bind(view);
    m_actors[view]->Draw(m_display->GetProjectionMatrix(view));
    TextEngine::GetInstance().Flush();
    m_display->DrawCursor(view);
    m_display->UnBind();
}
