#include "zrframework/zrtextengine/textmarkup.h"

#include "zrframework/zrlog.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <span>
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

/// The lengths at which an overlong word may be cut: before each byte after the first that begins a character, and
/// after the last.
std::vector<size_t> FindCuts(std::string_view word)
{
    std::vector<size_t> cuts;
    for (size_t end = 1; end < word.size(); ++end)
        if (!IsContinuation(word[end]))
            cuts.push_back(end);
    cuts.push_back(word.size());
    return cuts;
}

/// Lines of at most a width, made word by word.
///
/// Whether a piece of a word fits is found from prefixes that grow twofold from a few characters, and then by halving,
/// so that an overlong word costs time in proportion to its length, not to its square. This gives the same lines as
/// trying every prefix, since a text that grows never measures narrower.
class WordWrapper
{
public:
    WordWrapper(int maxWidth, const std::function<int(const std::string&)>& measure)
        : m_maxWidth(maxWidth), m_measure(measure)
    {
    }

    /// False if not even one character and a hyphen fit.
    bool Add(std::string_view word)
    {
        if (m_line.find('\r') != std::string::npos)
        {
            m_lines.push_back(std::exchange(m_line, {}));
            m_lines.push_back("\n");
        }
        if (!m_line.empty() && !Fits(m_line + std::string(word)))
        {
            m_line.erase(m_line.find_last_not_of(" \t\n\v\f\r") + 1);
            m_lines.push_back(std::exchange(m_line, {}));
        }
        if (m_line.empty() && !BreakOverlong(word))
            return false;
        m_line.append(word).push_back(' ');
        return true;
    }

    std::string Finish() const
    {
        std::string wrapped;
        for (const std::string& line : m_lines)
            wrapped += line + "<n>";
        return wrapped + m_line;
    }

private:
    /// The first prefix tried, in bytes: ordinary words fit into it, and are measured once.
    static constexpr size_t k_firstProbeBytes = 64;

    /// Whether the word in hand, from where the last line was broken off it up to one of its cuts, fits.
    using CutTest = std::function<bool(size_t cut)>;

    bool Fits(std::string_view text, std::string_view after = {}) const
    {
        return m_measure(StripMarkup(text).append(after)) <= m_maxWidth;
    }

    /// Breaks off hyphenated lines until what is left of `word` fits on a line of its own.
    bool BreakOverlong(std::string_view& word)
    {
        const std::vector<size_t> ends = FindCuts(word);
        std::span<const size_t> cuts(ends);
        size_t start = 0;
        const auto piece = [&](size_t cut) { return word.substr(start, cuts[cut] - start); };
        const CutTest fits = [&](size_t cut) { return Fits(piece(cut)); };
        const CutTest fitsHyphenated = [&](size_t cut) { return Fits(piece(cut), "-"); };

        for (size_t tooWide; (tooWide = FindTooWide(cuts, start, fits)) < cuts.size();)
        {
            const size_t fitting = CountFitting(tooWide, fitsHyphenated);
            if (fitting == 0)
                return false;

            m_lines.push_back(std::string(piece(fitting - 1)) + "-");
            start = cuts[fitting - 1];
            cuts = cuts.subspan(fitting);
        }
        word.remove_prefix(start);
        return true;
    }

    /// One of `cuts` that does not fit, at most about twice as far from `start` as the first such, or their count if
    /// the last fits.
    static size_t FindTooWide(std::span<const size_t> cuts, size_t start, const CutTest& fits)
    {
        for (size_t bytes = k_firstProbeBytes, known = 0;; bytes *= 2)
        {
            const auto reach = std::lower_bound(cuts.begin() + known, cuts.end(), start + bytes) - cuts.begin();
            const size_t probe = std::min<size_t>(reach, cuts.size() - 1);
            if (!fits(probe))
                return probe;
            if ((known = probe + 1) == cuts.size())
                return known;
        }
    }

    /// How many of the first `count` cuts fit.
    static size_t CountFitting(size_t count, const CutTest& fits)
    {
        size_t fitting = 0;
        for (size_t end = count; fitting < end;)
        {
            const size_t middle = fitting + (end - fitting) / 2;
            if (fits(middle))
                fitting = middle + 1;
            else
                end = middle;
        }
        return fitting;
    }

    const int m_maxWidth;
    const std::function<int(const std::string&)>& m_measure;
    std::vector<std::string> m_lines;
    std::string m_line;
};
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
    WordWrapper wrapper(maxWidth, measure);
    for (const std::string_view word : SplitWords(text))
        if (!wrapper.Add(word))
            return std::nullopt;
    return wrapper.Finish();
}
