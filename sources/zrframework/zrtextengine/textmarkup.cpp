#include "zrframework/zrtextengine/textmarkup.h"

#include "zrframework/zrlog.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace
{
bool IsContinuation(char byte) { return (byte & 0xC0) == 0x80; }

/// Takes one well-formed UTF-8 sequence off the front of `text`, or leaves it as it is.
std::optional<char32_t> TakeCodePoint(std::string_view& text)
{
    constexpr char32_t k_smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<uint8_t>(text.front());
    const size_t leadingOnes = std::countl_one(lead);
    const size_t length = std::max<size_t>(leadingOnes, 1);
    if (leadingOnes == 1 || length > 4 || length > text.size())
        return std::nullopt;

    char32_t codePoint = lead & (0x7F >> leadingOnes);
    for (const char byte : text.substr(1, length - 1))
    {
        if (!IsContinuation(byte))
            return std::nullopt;
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < k_smallestOfLength[length] || codePoint > 0x10FFFF || isSurrogate)
        return std::nullopt;

    text.remove_prefix(length);
    return codePoint;
}

/// Keeps its own stack of open tags, since texts come from other users too and may nest without end.
class MarkupParser
{
public:
    MarkupParser(std::u32string_view text, const glm::u8vec4& color) : m_rest(text), m_style{.color = color} {}

    std::vector<StyledCharacter> Parse()
    {
        while (ParseText() || ParseTag() || CloseTag())
        {
        }
        return std::move(m_output);
    }

private:
    struct OpenTag
    {
        const char* closing;
        StyledCharacter outerStyle;
    };

    char32_t Peek(size_t ahead = 0) const { return ahead < m_rest.size() ? m_rest[ahead] : 0; }
    /// For the log.
    char PeekPrintable() const { return Peek() >= ' ' && Peek() < 0x7F ? char(Peek()) : '?'; }

    char32_t Take()
    {
        const char32_t taken = Peek();
        if (taken)
            m_rest.remove_prefix(1);
        return taken;
    }

    bool ParseText()
    {
        if (Peek() == 0 || Peek() == '<')
            return false;
        m_output.emplace_back(m_style).codePoint = Take();
        return true;
    }

    bool ParseTag()
    {
        if (Peek() != '<' || Peek(1) == '/')
            return false;
        Take();
        if (std::u32string_view(U"bicn").find(Peek()) == std::u32string_view::npos)
            return false;

        switch (Take())
        {
        case 'b':
            m_openTags.push_back({"</b>", m_style});
            m_style.bold = true;
            break;
        case 'i':
            m_openTags.push_back({"</i>", m_style});
            m_style.italic = true;
            break;
        case 'c':
            m_openTags.push_back({"</c>", m_style});
            m_style.color = ParseColor();
            break;
        default:
            m_output.push_back({.codePoint = '\n', .isBreakTag = true});
        }
        Expect('>');
        return true;
    }

    glm::u8vec4 ParseColor()
    {
        Expect('#');
        glm::u8vec4 color;
        for (int component = 0; component < 4; ++component)
        {
            const char digits[] = {char(Take()), char(Take()), 0};
            color[component] = static_cast<uint8_t>(std::strtol(digits, nullptr, 16));
        }
        return color;
    }

    bool CloseTag()
    {
        if (m_openTags.empty())
            return false;
        m_style = m_openTags.back().outerStyle;
        ExpectString(m_openTags.back().closing);
        m_openTags.pop_back();
        return true;
    }

    void Expect(char expected)
    {
        if (Peek() == char32_t(expected))
            Take();
        else
            QZERROR("Expected %c, recieved %c", expected, PeekPrintable());
    }

    void ExpectString(const char* expected)
    {
        for (; *expected && Peek() == char32_t(*expected); ++expected)
            Take();
        if (*expected)
            QZERROR("Expected %s, recieved %c", expected, PeekPrintable());
    }

    std::u32string_view m_rest;
    StyledCharacter m_style;
    std::vector<OpenTag> m_openTags;
    std::vector<StyledCharacter> m_output;
};

/// Removes every match of <[^->]*>*.
std::string StripMarkup(std::string_view text)
{
    std::string plain;
    for (size_t position = 0; position < text.size();)
    {
        if (text[position] == '<')
            position = text.find_first_not_of('>', text.find_first_of("->", position));
        else
            plain += text[position++];
    }
    return plain;
}

/// A separator at either end gives an empty word there.
std::vector<std::string_view> SplitWords(std::string_view text)
{
    constexpr std::string_view k_separators = " \n";
    std::vector<std::string_view> words;
    for (size_t end; (end = text.find_first_of(k_separators)) != std::string_view::npos;)
    {
        words.push_back(text.substr(0, end));
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(k_separators, end)));
    }
    words.push_back(text);
    return words;
}

void DropLastCharacter(std::string_view& text)
{
    while (text.size() > 1 && IsContinuation(text.back()))
        text.remove_suffix(1);
    text.remove_suffix(1);
}
} // namespace

std::optional<std::u32string> DecodeText(std::string_view text, bool isLocalEncoding)
{
    std::u32string codePoints;
    while (!text.empty())
    {
        if (const std::optional<char32_t> codePoint = TakeCodePoint(text))
        {
            codePoints += *codePoint;
            continue;
        }
        if (!isLocalEncoding)
            return std::nullopt;
        codePoints += static_cast<uint8_t>(text.front());
        text.remove_prefix(1);
    }
    return codePoints;
}

std::vector<StyledCharacter> ParseMarkup(std::u32string_view text, const glm::u8vec4& color)
{
    return MarkupParser(text, color).Parse();
}

std::optional<std::string> WrapWords(std::string_view text, int maxWidth,
                                     const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view word : SplitWords(text))
    {
        if (line.find('\r') != std::string::npos)
        {
            lines.push_back(std::exchange(line, {}));
            lines.push_back("\n");
        }
        if (!line.empty() && measure(StripMarkup(line + std::string(word))) > maxWidth)
        {
            line.erase(line.find_last_not_of(" \t\n\v\f\r") + 1);
            lines.push_back(std::exchange(line, {}));
        }
        while (line.empty() && measure(StripMarkup(word)) > maxWidth)
        {
            std::string_view head = word;
            while (!head.empty() && measure(StripMarkup(head) + "-") > maxWidth)
                DropLastCharacter(head);
            if (head.empty())
                return std::nullopt;
            lines.push_back(std::string(head) + "-");
            word.remove_prefix(head.size());
        }
        line.append(word).push_back(' ');
    }

    std::string wrapped;
    for (const std::string& finished : lines)
        wrapped += finished + "<n>";
    return wrapped + line;
}
