#pragma once

#include <memory>
#include <string>

namespace VoiceCmd
{
class NamedGrammar;
}

/// Turns speech into phrases. Frame thread only; failures are logged and give false.
class IVoiceController
{
public:
    virtual ~IVoiceController() = default;

    /// The oldest phrase, or an empty one. Call it every frame: that is what paces the recognition.
    virtual void GetNextPhrase(std::string& phrase) = 0;
    /// Phrases that have not been fetched when listening stops are dropped.
    virtual void StartListening() = 0;
    virtual void StopListening() = 0;
    virtual bool IsListening() const = 0;

    virtual void Start() = 0;
    virtual void Stop() = 0;

    /// Listens for that rule set from now on.
    virtual bool SwitchState(int ruleSet) = 0;
    /// Replaces the grammar of the rule set that it is named after.
    virtual bool SetGrammarRule(int ruleSet, std::shared_ptr<VoiceCmd::NamedGrammar> grammar) = 0;
};
