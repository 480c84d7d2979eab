/*
 * Routes each local change of tool, whether from a tool bar click or a change of project, through
 * `SelectTool`, which closes the old menu, hands the tool to the `Toolchain` and fills the panels.
 * `Update` runs apart from that: it refreshes the disabled tools, copies the presenter's tools to
 * the mirror panels and lets both sets of panels redraw their buttons. The name kept by the panels
 * is what links a hand to the menu that has to be closed.
 */
#include "toolchain/menus/toolmenus.h"

#include "core.h"
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "statesync/worldstate.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolmenuhandler.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

namespace
{
// Separate bits, since the constructor joins them into one mask to hear both panels.
constexpr uint8_t k_toolbarEvents = 2;
constexpr uint8_t k_toolMenuEvents = 4;

ToolMenuHandler* GetMenuHandler(const ToolPtr& tool) { return tool ? tool->GetComponent<ToolMenuHandler>() : nullptr; }
} // namespace

// The panels read the tool list through `m_toolchain`, not the parameter, which is empty once
// moved from. `m_toolchain` must therefore stay declared before them.
ToolMenus::ToolMenus(MenuStateMachine& machine, std::shared_ptr<Toolchain> toolchain)
    : m_machine(machine),
      m_toolchain(std::move(toolchain)),
      m_panels(machine.GetViews(), m_toolchain->GetToolFactory().GetToolList()),
      m_mirrorPanels(machine.GetMirror().GetViews(), m_toolchain->GetToolFactory().GetToolList())
{
    ZR::EventManager* events = machine.GetCore()->GetEventManager();
    if (GUIActor* toolbar = m_panels.GetToolbar())
        toolbar->Subscribe(events, k_toolbarEvents);
    if (GUIActor* toolMenu = m_panels.GetToolMenu())
        toolMenu->Subscribe(events, k_toolMenuEvents);
    events->Subscribe(this, k_toolbarEvents | k_toolMenuEvents);
}

ToolMenus::~ToolMenus()
{
    // Handlers close their menus here while the panels that own the widgets still exist; members
    // are destroyed only after this body.
    for (const bool right : {true, false})
    {
        CloseToolMenu(right);
        m_machine.SetRadialMenu(nullptr, right);
    }
}

void ToolMenus::CloseToolMenu(bool rightHand)
{
    if (ToolMenuHandler* handler =
            GetMenuHandler(m_toolchain->GetToolFactory().FindTool(m_panels.GetShownTool(rightHand), rightHand)))
        handler->CloseMenu();
}

void ToolMenus::SelectTool(bool rightHand, const std::string& toolName)
{
    // Looked up before anything is touched, so a name that yields no tool leaves the hand's
    // present tool and menu as they were.
    const ToolPtr tool = m_toolchain->GetToolFactory().GetTool(toolName, rightHand);
    if (!tool)
        return;

    m_machine.GetDisplay()->SetViewVisible(Hands::GetRadialView(rightHand), false);
    // Must precede `ShowTool`, which overwrites the shown name by which `CloseToolMenu` finds the
    // old handler. Choosing the same tool again thus closes its menu and opens it anew.
    CloseToolMenu(rightHand);
    m_toolchain->SetTool(rightHand, tool);

    ToolMenuHandler* handler = GetMenuHandler(tool);
    m_panels.ShowTool(rightHand, tool->GetInfo(), handler ? handler->OpenMenu() : nullptr);
}

void ToolMenus::OnProjectChanged()
{
    // All local tools are reset first, held or not, so that the menus reopened below are built
    // from handlers already reset.
    m_toolchain->GetToolFactory().ForEachLocalTool([](Tool& tool) {
        if (auto* handler = tool.GetComponent<ToolMenuHandler>())
            handler->ResetForProject();
    });
    for (const bool right : {true, false})
    {
        if (const ToolPtr tool = m_toolchain->GetHeldTool(right))
            SelectTool(right, tool->GetName());
    }
}

void ToolMenus::Update()
{
    const bool isMirroring = m_machine.GetMirror().IsShown();
    // The list is refreshed only while a tool bar can be seen; the panels below are still updated
    // with the last one, which also frees their retired widgets.
    if (isMirroring || m_machine.GetDisplay()->IsViewVisible(DisplayView::Toolbar))
        m_toolchain->UpdateDisabledTools();
    if (isMirroring)
        FollowPresenter();
    m_panels.Update(m_toolchain->GetDisabledTools());
    m_mirrorPanels.Update(m_toolchain->GetDisabledTools());
}

void ToolMenus::FollowPresenter()
{
    using namespace StateSync::Sections;
    const size_t presenter = m_machine.GetMirror().GetUser();
    for (const bool right : {true, false})
    {
        const auto names =
            m_machine.GetCore()->GetWorldState()->m_buffer.GetSlot(right ? SecondToolNames : FirstToolNames);
        // The slot may be shorter than the presenter's index. Comparing names keeps the menu copy
        // from being rebuilt in each frame.
        if (presenter >= names.size() || names[presenter] == m_mirrorPanels.GetShownTool(right))
            continue;
        // If no tool is found, the shown name stays as it was and the lookup is tried again at the
        // next update. The tool only supplies its info and a menu copy; it is not put into the
        // local user's hand.
        if (const ToolPtr tool = m_toolchain->GetToolFactory().FindTool(names[presenter], right))
        {
            ToolMenuHandler* handler = GetMenuHandler(tool);
            m_mirrorPanels.ShowTool(right, tool->GetInfo(), handler ? handler->BuildMenuCopy() : nullptr);
        }
    }
}

void ToolMenus::EventReceiver_OnEvent(const ZR::BasicEvents::GUIAction& event)
{
    // Pointer 0 is the right hand, any other the left. The argument is the tool name that
    // `ToolPanels::AddButtons` stored in the button.
    if (event.action == "toolbuttom_action")
        SelectTool(event.pointer == 0, event.argument);
    else if (event.action == "minmax")
        ToggleDedicatedMode();
}

void ToolMenus::ToggleDedicatedMode()
{
    VirtualDisplay& display = *m_machine.GetDisplay();
    // Kept from before the transition starts, because the label below is chosen by the mode being
    // left. A click during a transition matches neither mode and is ignored.
    const int state = display.GetTransitionState();
    if (state == VirtualDisplay::Normal)
        display.StartTransitionToDedicatedMode();
    else if (state == VirtualDisplay::Dedicated)
        display.StartTransitionToNormalMode();
    else
        return;

    GUIActor* menu = m_panels.GetToolMenu();
    if (Label* label = menu ? menu->FindActor<Label>("MinimizeMaximize") : nullptr)
        label->SetText(state == VirtualDisplay::Normal ? "<c#4C97BDFF>Maximize Menu</c>"
                                                       : "<c#4C97BDFF>Minimize Menu</c>");
}
