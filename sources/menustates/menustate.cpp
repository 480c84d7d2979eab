/*
 * Gives the menu screens their common workings: actions from widgets are looked up by name in a
 * table of handlers, and bound keys act only while the state is shown. The host is reached through
 * the stack, so `SetStack` must come before a layout is loaded, a key bound or the project asked
 * for.
 */
#include "menustates/menustate.h"

#include "inputmanager/inputmanager.h"
#include "menustates/menuhost.h"
#include "menustates/menustack.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrlog.h"

MenuState::MenuState(MenuStateMachine* machine) : m_machine(machine) {}

MenuState::~MenuState() = default;

void MenuState::ListenForRuleSet(int ruleSet)
{
    VoiceCmd::VoiceCommandManager* voice = m_stack->GetHost().GetVoiceCommandManager();
    // The flag limits a state to one push, and the test for the top of the stack keeps an
    // unstacked copy from altering the recogniser.
    if (!voice || m_hasPushedRuleSet || m_stack->GetCurrentState() != this)
        return;
    voice->PushRuleSet(ruleSet);
    m_hasPushedRuleSet = true;
}

void MenuState::StopListeningForRuleSet()
{
    // A state that never pushed must not pop, or it would remove the rule set of another.
    if (!m_hasPushedRuleSet)
        return;
    m_stack->GetHost().GetVoiceCommandManager()->PopRuleSet();
    m_hasPushedRuleSet = false;
}

void MenuState::Hide()
{
    m_eventsBlocked = true;
    if (m_widgets)
        m_widgets->Unsubscribe();
}

void MenuState::Show()
{
    m_eventsBlocked = false;
    SubscribeWidgets();
}

void MenuState::SubscribeWidgets()
{
    if (m_widgets && !IsHidden())
        m_widgets->Subscribe(GetEventManager(), ZR::EVENT_GROUP_DESKTOP);
}

bool MenuState::LoadLayout(const std::string& file, uint8_t actionMask)
{
    GetEventManager()->Subscribe<GUIAction>(this, actionMask);
    m_widgets = GUILoader::GetInstance().LoadDOC(file);
    return m_widgets != nullptr;
}

// A second handler for the same action replaces the first.
void MenuState::RegisterEvent(const std::string& action, Handler handler) { m_handlers[action] = std::move(handler); }

void MenuState::EventReceiver_OnEvent(const GUIAction& event)
{
    const auto found = m_handlers.find(event.action);
    if (found == m_handlers.end())
    {
        QZWARNING("Unknown event: %s", event.action.c_str());
        return;
    }

    // A copy, since the handler may replace the table or clear the stack.
    const Handler handler = found->second;
    handler(event);
}

void MenuState::BindKey(int key, int trigger, std::function<void()> callback)
{
    // The state is tested at each key event and not when binding, so one registration lasts
    // through hiding and showing.
    const auto whileShown = [this, callback = std::move(callback)] {
        if (!IsHidden())
            callback();
    };
    // The state is passed as the owner, by which its callbacks are removed when it leaves the
    // stack.
    GetInputManager()->RegisterKeyCallback(key, trigger, whileShown, this);
}

VoxelProject* MenuState::GetCurrentProject() const { return m_stack->GetHost().GetCurrentProject(); }

ZR::EventManager* MenuState::GetEventManager() const { return m_stack->GetHost().GetEventManager(); }

InputManager* MenuState::GetInputManager() const { return m_stack->GetHost().GetInputManager(); }
