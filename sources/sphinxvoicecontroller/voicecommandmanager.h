#pragma once

#include "sphinxvoicecontroller/rulesetregistry.h"

#include <regex>

class IVoiceController;
class InputManager;

namespace ZR
{
class EventManager;
}

namespace VoiceCmd
{
/// Listens while the push-to-talk key is held, and posts each phrase that matches a pattern as a `VoiceCommandEvent`.
/// Frame thread only.
class VoiceCommandManager
{
public:
    VoiceCommandManager();
    ~VoiceCommandManager();

    /// A recogniser on the default microphone, unless there is one already.
    void CreateVoiceController();
    /// Replaces the recogniser. The new one knows only the grammars that are applied afterwards.
    void SetVoiceController(std::unique_ptr<IVoiceController> controller);
    /// The key U.
    void RegisterPushToTalkKey(InputManager* input);
    void Update(float seconds, ZR::EventManager* events);

    /// The top of this stack is listened for; `DefaultCommands` always lies at its bottom.
    void PushRuleSet(int ruleSet);
    void PopRuleSet();
    void ResetRuleSets();

    RuleSetRegistry* GetRuleSets() { return &m_ruleSets; }
    /// Hands the recogniser the set's rules as they now are.
    bool ApplyRuleSetGrammar(int ruleSet);
    /// A phrase is the command of the lowest id whose pattern it matches whole. Throws `std::regex_error`.
    void SetPhrasePattern(int commandId, const std::string& pattern);
    /// Makes a rule of `ruleSet` a choice of one of `words`, which is then listened for and posted as `commandId`.
    void SetRuleWords(int ruleSet, GrammarRule& rule, int commandId, const std::vector<std::string>& words);

private:
    void FollowPushToTalk(float seconds);
    void PostCommand(ZR::EventManager& events) const;
    void SwitchToTop();

    std::unique_ptr<IVoiceController> m_controller;
    std::map<int, std::regex> m_phrasePatterns;
    std::string m_lastPhrase;
    bool m_pushToTalkHeld = false;
    float m_pushToTalkMs = 0;
    std::vector<int> m_ruleSetStack{DefaultCommands};
    RuleSetRegistry m_ruleSets;
};
} // namespace VoiceCmd
