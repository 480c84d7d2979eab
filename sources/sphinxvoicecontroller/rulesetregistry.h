#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VoiceCmd
{
class GrammarRule;
class NamedGrammar;

/// What can be said depends on the menu that is open.
enum RuleSet : int
{
    DefaultCommands,
    MainMenuFilter,
    DenseVoxelViewer,
    RuleSetCount
};

/// Empty for an id that is no `RuleSet`.
std::string GetRuleSetName(int ruleSet);

/// The rules of each rule set. A rule leaves by itself once its owner lets go of it.
class RuleSetRegistry
{
public:
    void AddRule(int ruleSet, std::shared_ptr<GrammarRule> rule);
    /// Any one of the set's rules.
    std::shared_ptr<NamedGrammar> BuildGrammar(int ruleSet);

private:
    std::map<int, std::vector<std::weak_ptr<GrammarRule>>> m_rulesBySet;
};
} // namespace VoiceCmd
