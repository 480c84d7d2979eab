/*
 * Rewrites shader text in two independent passes: InsertDefines puts generated lines behind the
 * version directive, and ExpandIncludes splices in other files recursively. Both read through a
 * Scanner, which shortens a view from the front and hands out pieces of it. The pieces point into
 * the caller's text, so that text has to outlive the scan.
 */
#include "zrframework/zrshader/zrshadersource.h"

#include <algorithm>
#include <set>
#include <vector>

namespace ZR
{
namespace
{
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsWordCharacter(char c) { return IsLetter(c) || IsDigit(c); }

/// Consumes a text from the front.
struct Scanner
{
    std::string_view rest;

    std::string_view Take(size_t length)
    {
        // A length beyond the end, npos included, takes whatever is left.
        const std::string_view taken = rest.substr(0, length);
        rest.remove_prefix(taken.size());
        return taken;
    }

    std::string_view TakeWhile(bool (*fits)(char)) { return Take(std::ranges::find_if_not(rest, fits) - rest.begin()); }

    /// Up to and including `end`, or everything.
    std::string_view TakeThrough(std::string_view end)
    {
        // The clamp has to come before the addition: npos plus 1 would wrap to 0 and take nothing.
        return Take(std::min(rest.find(end), rest.size()) + end.size());
    }

    bool Accept(std::string_view word) { return rest.starts_with(word) && !Take(word.size()).empty(); }

    // The blanks are consumed even if the word does not follow.
    bool AcceptAfterBlanks(std::string_view word)
    {
        TakeWhile(IsBlank);
        return Accept(word);
    }

    void SkipSpaceAndComments()
    {
        // Take(2) removes the opening mark before the search, so its star cannot serve as part of
        // the closing mark as well.
        for (TakeWhile(IsSpace); rest.starts_with("//") || rest.starts_with("/*"); TakeWhile(IsSpace))
            TakeThrough(Take(2) == "//" ? "\n" : "*/");
    }
};

std::vector<std::string> MakeDefineLines(std::string_view defines)
{
    std::vector<std::string> lines;
    Scanner scanner{defines};
    do
    {
        scanner.TakeWhile(IsBlank);
        if (scanner.rest.empty())
            break;
        const std::string name(scanner.TakeWhile(IsLetter));
        // A missing name voids the entries before it too: "A;=1" gives no lines, while "A;" has
        // already left the loop above with one.
        if (name.empty())
            return {};

        std::string value;
        if (scanner.AcceptAfterBlanks("="))
        {
            scanner.TakeWhile(IsBlank);
            value = scanner.TakeWhile(IsWordCharacter);
        }
        lines.push_back("#define " + name + (value.empty() ? "" : " ") + value + "\n");
    } while (scanner.Accept(";"));
    return lines;
}

/// The length of the source up to the end of its version directive, or 0.
size_t MeasureVersionPart(std::string_view source)
{
    Scanner scanner{source};
    scanner.SkipSpaceAndComments();
    // Without a complete directive the length is 0, and the defines go to the very start of the
    // text.
    if (!scanner.Accept("#") || !scanner.AcceptAfterBlanks("version") || scanner.TakeWhile(IsBlank).empty() ||
        scanner.TakeWhile(IsDigit).empty())
        return 0;

    scanner.TakeThrough("\n");
    return source.size() - scanner.rest.size();
}

void AppendExpanded(std::string& text, std::string_view source, std::set<std::string>& included,
                    const std::function<std::string(const std::string&)>& read)
{
    for (Scanner lines{source}; !lines.rest.empty();)
    {
        const std::string_view line = lines.TakeThrough("\n");
        Scanner scanner{line};
        // The match runs on its own scanner because it eats blanks; a line that turns out to be no
        // include is appended whole from `line`.
        if (!scanner.AcceptAfterBlanks("#include") || !scanner.AcceptAfterBlanks("\""))
        {
            text += line;
            continue;
        }
        const std::string name(scanner.Take(scanner.rest.find('"')));
        // The name is recorded before the file is expanded, so files that include each other end
        // the recursion instead of repeating it forever.
        if (included.insert(name).second)
            AppendExpanded(text, read(name), included, read);
        // Replaces the line break consumed with the directive, so an included file without a final
        // line break does not run into the next line.
        text += '\n';
    }
}
} // namespace

ShaderText InsertDefines(std::string_view defines, std::string_view source)
{
    const std::vector<std::string> lines = MakeDefineLines(defines);
    if (lines.empty())
        return {std::string(source)};

    const size_t versionLength = MeasureVersionPart(source);
    std::string text(source.substr(0, versionLength));
    for (const std::string& line : lines)
        text += line;
    text += "#line " + std::to_string(lines.size()) + "\n";
    text += source.substr(versionLength);
    return {std::move(text), int(lines.size())};
}

std::string ExpandIncludes(std::string_view source, const std::function<std::string(const std::string&)>& read)
{
    std::string text;
    std::set<std::string> included;
    AppendExpanded(text, source, included, read);
    return text;
}
} // namespace ZR
