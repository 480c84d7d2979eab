/*
 * Keeps weak references to the rules of each rule set and joins those still alive into one named
 * choice. A rule whose owner has let go is swept out at the next build, so a grammar built earlier
 * still contains it.
 */
#include "sphinxvoicecontroller/rulesetregistry.h"

#include "sphinxvoicecontroller/grammarrule.h"

#include <array>

namespace VoiceCmd
{
namespace
{
// Indexed by `RuleSet`, so the names must keep the enum's order.
constexpr std::array<const char*, RuleSetCount> k_ruleSetNames{"DefaultCommands", "MainMenuFilter", "DenseVoxelViewer"};
}

std::string GetRuleSetName(int ruleSet)
{
    return ruleSet >= 0 && ruleSet < RuleSetCount ? k_ruleSetNames[size_t(ruleSet)] : "";
}

void RuleSetRegistry::AddRule(int ruleSet, std::shared_ptr<GrammarRule> rule)
{
    if (rule)
        m_rulesBySet[ruleSet].push_back(rule);
}

std::shared_ptr<NamedGrammar> RuleSetRegistry::BuildGrammar(int ruleSet)
{
    std::vector<std::weak_ptr<GrammarRule>>& rules = m_rulesBySet[ruleSet];
    std::erase_if(rules, [](const auto& rule) { return rule.expired(); });

    auto anyRule = std::make_shared<GrammarRule>(GrammarRule::Alternatives, false);
    for (const auto& rule : rules)
        anyRule->AddChild(rule.lock());
    return std::make_shared<NamedGrammar>(GetRuleSetName(ruleSet), std::move(anyRule));
}
} // namespace VoiceCmd
