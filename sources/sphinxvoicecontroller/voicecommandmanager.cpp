/*
 * Turns push-to-talk and recognised phrases into command events. Each `Update` first lets the key
 * start or stop listening, then takes at most one phrase and posts the first pattern that matches
 * it. Rule sets decide what the recogniser listens for, patterns decide what a phrase means, and
 * `SetRuleWords` changes both. The stack of rule sets is kept even without a recogniser, and a new
 * one is switched to its top.
 */
#include "sphinxvoicecontroller/voicecommandmanager.h"

#include "inputmanager/inputmanager.h"
#include "sphinxvoicecontroller/grammarrule.h"
#include "sphinxvoicecontroller/sphinxvoicecontroller.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrlog.h"

namespace VoiceCmd
{
namespace
{
/// How long the key must be held before the recogniser listens, so that a tap does nothing.
constexpr float k_pushToTalkDelayMs = 500;

struct BuiltInPattern
{
    int commandId;
    const char* pattern;
};

// These ids are taken from the start; `SetPhrasePattern` with one of them replaces the built-in
// pattern.
constexpr BuiltInPattern k_builtInPatterns[] = {
    {0, "(transform|slicer|skeleton|tracing|counting|camera)"},
    {1, "(show|hide) (computed tomography|confocal|light sheet|magnetic resonance imaging|two photon|electron "
        "microscopy|other|CT|CM|LLS|MRI|2P|EM)"},
    {2, "(red|green|blue)"},
};
} // namespace

VoiceCommandManager::VoiceCommandManager()
{
    for (const auto& [commandId, pattern] : k_builtInPatterns)
        SetPhrasePattern(commandId, pattern);
}

VoiceCommandManager::~VoiceCommandManager()
{
    // The controller expects its worker to be joined before it is destroyed.
    if (m_controller)
        m_controller->Stop();
}

void VoiceCommandManager::CreateVoiceController()
{
    if (!m_controller)
        SetVoiceController(std::make_unique<SphinxVoiceController>());
}

void VoiceCommandManager::SetVoiceController(std::unique_ptr<IVoiceController> controller)
{
    if (m_controller)
        m_controller->Stop();
    m_controller = std::move(controller);
    if (!m_controller)
        return;
    m_controller->Start();
    m_controller->SwitchState(m_ruleSetStack.back());
}

void VoiceCommandManager::RegisterPushToTalkKey(InputManager* input)
{
    input->RegisterKeyCallback(
        ZR::KEY_U, ZR::ACTION_PRESSED,
        [this] {
            m_pushToTalkHeld = true;
            m_pushToTalkMs = 0;
        },
        this);
    input->RegisterKeyCallback(
        ZR::KEY_U, ZR::ACTION_RELEASED, [this] { m_pushToTalkHeld = false; }, this);
}

void VoiceCommandManager::Update(float seconds, ZR::EventManager* events)
{
    if (!m_controller)
        return;

    FollowPushToTalk(seconds);
    m_controller->GetNextPhrase(m_lastPhrase);
    if (events && !m_lastPhrase.empty())
        PostCommand(*events);
}

void VoiceCommandManager::FollowPushToTalk(float seconds)
{
    // With frames of 16 ms the count is 496 after 31 frames and 512 after 32, so listening begins
    // on the 32nd.
    if (m_pushToTalkHeld)
        m_pushToTalkMs += seconds * 1000;

    if (!m_controller->IsListening() && m_pushToTalkMs > k_pushToTalkDelayMs)
    {
        Print(LogInfo, "TurnOnVoiceRecog!\n");
        m_controller->StartListening();
    }
    if (m_controller->IsListening() && !m_pushToTalkHeld)
    {
        Print(LogInfo, "TurnOffVoiceRecog!\n");
        m_controller->StopListening();
        // Without this the old count, still above the delay, would turn listening on again at the
        // next update.
        m_pushToTalkMs = 0;
    }
}

void VoiceCommandManager::PostCommand(ZR::EventManager& events) const
{
    for (const auto& [commandId, pattern] : m_phrasePatterns)
    {
        std::smatch match;
        if (!std::regex_match(m_lastPhrase, match, pattern))
            continue;

        // For "hide confocal" the event has id 1 and the words "hide confocal", "hide" and
        // "confocal".
        VoiceCommandEvent event{.commandId = commandId};
        for (const auto& part : match)
            event.words.push_back(part.str());
        events.Post(event);
        return;
    }
}

void VoiceCommandManager::PushRuleSet(int ruleSet)
{
    if (m_controller)
        m_controller->SwitchState(ruleSet);
    // Pushed whatever the switch returned, so that each push still has its pop.
    m_ruleSetStack.push_back(ruleSet);
}

void VoiceCommandManager::PopRuleSet()
{
    if (m_ruleSetStack.size() < 2)
        return;
    m_ruleSetStack.pop_back();
    SwitchToTop();
}

void VoiceCommandManager::ResetRuleSets()
{
    while (m_ruleSetStack.size() > 1)
        PopRuleSet();
}

void VoiceCommandManager::SwitchToTop()
{
    if (m_controller)
        m_controller->SwitchState(m_ruleSetStack.back());
}

bool VoiceCommandManager::ApplyRuleSetGrammar(int ruleSet)
{
    return m_controller && m_controller->SetGrammarRule(ruleSet, m_ruleSets.BuildGrammar(ruleSet));
}

void VoiceCommandManager::SetPhrasePattern(int commandId, const std::string& pattern)
{
    // The expression is compiled before the map is touched, so a pattern that throws leaves the
    // previous one in place.
    m_phrasePatterns.insert_or_assign(commandId, std::regex(pattern, std::regex::ECMAScript));
}

void VoiceCommandManager::SetRuleWords(int ruleSet, GrammarRule& rule, int commandId,
                                       const std::vector<std::string>& words)
{
    // Grouped, so the chosen word reaches the event as a group of its own.
    auto choice = std::make_shared<GrammarRule>(GrammarRule::Alternatives, true);
    for (const std::string& word : words)
        choice->AddWord(word);
    // The rule object stays and only its children change, because the registry knows it by a weak
    // reference. It must have been added to `ruleSet` for the new grammar to include it.
    rule.ClearChildren();
    rule.AddChild(std::move(choice));

    ApplyRuleSetGrammar(ruleSet);
    SetPhrasePattern(commandId, rule.ToRegex());
}
} // namespace VoiceCmd
