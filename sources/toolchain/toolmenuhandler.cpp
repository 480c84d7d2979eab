/*
 * Opens and closes a tool's menu. The caller owns the tree, while m_menu only points at it for the
 * handler's own use.
 */
#include "toolchain/toolmenuhandler.h"

#include "core.h"
#include "toolchain/tool.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"

std::unique_ptr<GUIActor> ToolMenuHandler::OpenMenu()
{
    std::unique_ptr<GUIActor> menu = LoadMenu();
    m_menu = menu.get();
    if (!menu)
        return nullptr;

    ZR::EventManager& events = *GetCore().GetEventManager();
    uint8_t mask = m_tool->IsRightHand() ? ZR::EVENT_GROUP_RIGHT_HAND : ZR::EVENT_GROUP_LEFT_HAND;
    menu->Subscribe(&events, mask);

    // Widened only after the menu has subscribed, so these extra groups reach the handler and not
    // the tree.
    if (WantsWristMenuActions())
        mask |= VirtualDisplay::GetMask(DisplayView::Wrist);
    if (WantsMenuStateActions())
        mask |= VirtualDisplay::GetMask(DisplayView::Main);
    events.Subscribe<ZR::BasicEvents::GUIAction>(this, mask);
    events.Subscribe<ZR::BasicEvents::GUIPress>(this, mask);
    m_eventsBlocked = false;
    return menu;
}

void ToolMenuHandler::CloseMenu()
{
    m_eventsBlocked = true;
    // The caller may destroy the tree after this, so the pointer must not outlast the call.
    m_menu = nullptr;
}

std::unique_ptr<GUIActor> ToolMenuHandler::BuildMenuCopy()
{
    // LoadMenu points m_menu at the tree it loads; without restoring it, later changes would go to
    // the copy.
    GUIActor* shown = m_menu;
    std::unique_ptr<GUIActor> copy = LoadMenu();
    m_menu = shown;
    return copy;
}

std::unique_ptr<GUIActor> ToolMenuHandler::LoadLayout(const char* layout)
{
    std::unique_ptr<GUIActor> root = GUILoader::GetInstance().LoadDOC(layout);
    m_menu = root.get();
    return root;
}
