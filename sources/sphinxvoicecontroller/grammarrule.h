#pragma once

#include <memory>
#include <string>
#include <vector>

namespace VoiceCmd
{
/// A part of a voice command. One description yields both the grammar that the recogniser listens for and the regular
/// expression that reads what it heard.
class GrammarNode
{
public:
    virtual ~GrammarNode() = default;

    virtual std::string ToRegex() const = 0;
    virtual std::string ToJsgf() const = 0;
    virtual bool IsWord() const = 0;
    /// Empty parts are left out of both texts.
    virtual bool IsEmpty() const = 0;

    /// Whether the regular expression captures this part.
    bool IsGrouped() const { return m_grouped; }
    void SetOptional(bool optional) { m_optional = optional; }
    bool IsOptional() const { return m_optional; }

protected:
    explicit GrammarNode(bool grouped) : m_grouped(grouped) {}

    /// An optional part of a regular expression carries the space before it.
    std::string MarkOptionalRegex(const std::string& text) const { return m_optional ? "(?: " + text + ")?" : text; }
    std::string MarkOptionalJsgf(const std::string& text) const { return m_optional ? "[" + text + "]" : text; }

private:
    bool m_grouped;
    bool m_optional = false;
};

/// One or more words, spelt as in the recogniser's dictionary.
class GrammarWord : public GrammarNode
{
public:
    GrammarWord(std::string text, bool grouped) : GrammarNode(grouped), m_text(std::move(text)) {}

    std::string ToRegex() const override;
    std::string ToJsgf() const override { return MarkOptionalJsgf(m_text); }
    bool IsWord() const override { return true; }
    bool IsEmpty() const override { return m_text.empty(); }

private:
    std::string m_text;
};

class GrammarRule : public GrammarNode
{
public:
    enum Kind : int
    {
        Alternatives,
        Sequence
    };

    GrammarRule(Kind kind, bool grouped) : GrammarNode(grouped), m_kind(kind) {}

    GrammarRule& AddChild(std::shared_ptr<GrammarNode> child);
    GrammarRule& AddWord(const std::string& text);
    void ClearChildren() { m_children.clear(); }

    std::string ToRegex() const override;
    std::string ToJsgf() const override;
    bool IsWord() const override { return false; }
    bool IsEmpty() const override;

private:
    enum class Notation
    {
        Regex,
        Jsgf
    };

    std::string JoinChildren(Notation notation) const;

    std::vector<std::shared_ptr<GrammarNode>> m_children;
    Kind m_kind;
};

/// A rule under the name by which the recogniser finds it.
class NamedGrammar
{
public:
    NamedGrammar(std::string name, std::shared_ptr<GrammarRule> rule) : m_name(std::move(name)), m_rule(std::move(rule))
    {
    }

    std::string GetName() const { return m_name; }
    bool IsEmpty() const { return m_rule->IsEmpty(); }
    std::string ToRegex() const { return m_rule->ToRegex(); }
    std::string ToJsgfRule(bool isPublic) const;
    /// A complete JSGF 1.0 grammar with this as its public rule.
    std::string ToJsgfText(const std::string& grammarName) const;

private:
    std::string m_name;
    std::shared_ptr<GrammarRule> m_rule;
};
} // namespace VoiceCmd
