/*
 * Splits CIF text into tokens, keeping a cursor and a line number that NextLine advances together.
 * NextToken passes blanks and comments, then chooses a reader by the first character; the readers
 * leave the cursor just behind the token. Most values are views into the text, but a text field is
 * assembled in a buffer. For speed, a caller can also work by lines: SkipToStatement looks only at
 * how lines begin, and GetLineOfToken with SkipLine takes a row in one step.
 */
#include "foundation/molecules/cif/ciftokenizer.h"

#include "zrframework/zrstrings.h"

#include <algorithm>

namespace
{
struct Keyword
{
    std::string_view word;
    CifToken token;
    // Whether the rest of the word is a name, as in data_1abc; otherwise the whole word has to
    // match.
    bool takesName;
};

constexpr Keyword k_keywords[] = {{"data_", CifToken::DataBlock, true},
                                  {"global_", CifToken::GlobalKeyword, false},
                                  {"loop_", CifToken::LoopKeyword, false},
                                  {"save_", CifToken::SaveFrame, true},
                                  {"stop_", CifToken::StopKeyword, false}};

// The null character counts as well, so that searches for a line end also stop at the end of the
// text.
constexpr bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }

const Keyword* FindKeyword(std::string_view word)
{
    // Nearly every word is a number or a short name, which this turns away.
    if (word.size() < 5 || (word[4] != '_' && word.back() != '_'))
        return nullptr;

    for (const Keyword& keyword : k_keywords)
    {
        // So data_1abc is a keyword with a name, while loop_x is an ordinary value.
        if (ZR::EqualsIgnoringCase(keyword.takesName ? word.substr(0, keyword.word.size()) : word, keyword.word))
            return &keyword;
    }
    return nullptr;
}
} // namespace

const char* ToString(CifToken token)
{
    // Indexed by the token's number, so the order must be that of the enumerators.
    constexpr const char* k_texts[] = {"Start of intput",
                                       "data_ block",
                                       "global_ keyword",
                                       "loop_ keyword",
                                       "save_ frame",
                                       "stop_ keyword",
                                       "data name",
                                       "data value",
                                       "unquoted left square bracket",
                                       "unquoted right square brecket",
                                       "End of input"};
    return k_texts[int(token)];
}

// Cutting at the first null character leaves that character free to mean the end of input.
CifTokenizer::CifTokenizer(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

std::runtime_error CifTokenizer::MakeError(const std::string& message, uint64_t line) const
{
    return std::runtime_error(message + " near line " + std::to_string(line ? line : m_line));
}

bool CifTokenizer::BeginsLine(size_t position) const { return position == 0 || IsLineEnd(At(position - 1)); }

size_t CifTokenizer::FindLineEnd(size_t from) const
{
    return std::find_if(m_text.begin() + from, m_text.end(), IsLineEnd) - m_text.begin();
}

bool CifTokenizer::NextLine()
{
    m_cursor = FindLineEnd(m_cursor);
    if (m_cursor == m_text.size())
        return false;
    // A Windows line break is two characters but one line.
    m_cursor += m_text.substr(m_cursor).starts_with("\r\n") ? 2 : 1;
    ++m_line;
    return true;
}

void CifTokenizer::SkipWhitespaceAndComments()
{
    for (char c; (c = At(m_cursor)) == '#' || IsCifWhitespace(c);)
    {
        if (c == ' ' || c == '\t')
            ++m_cursor;
        else
            NextLine();
    }
}

void CifTokenizer::NextToken()
{
    SkipWhitespaceAndComments();
    m_tokenStart = m_cursor;
    m_isTextField = false;

    const char first = At(m_cursor);
    if (first == '\0')
    {
        m_token = CifToken::EndOfInput;
    }
    else if (first == '[' || first == ']')
    {
        m_token = first == '[' ? CifToken::LeftBracket : CifToken::RightBracket;
        ++m_cursor;
    }
    else if (first == '"' || first == '\'')
        ReadQuoted();
    else if (first == ';' && BeginsLine(m_cursor))
        ReadTextField();
    else
        ReadWord();
}

void CifTokenizer::ReadQuoted()
{
    const char quote = At(m_cursor);
    size_t end = m_cursor + 1;
    // A quote closes the string only before whitespace, so '5'-end' yields 5'-end: the quote after
    // the 5 is followed by a hyphen.
    for (; At(end) != quote || !IsCifWhitespace(At(end + 1)); ++end)
    {
        if (IsLineEnd(At(end)))
            throw MakeError("unterminated string");
    }
    m_token = CifToken::DataValue;
    m_tokenText = m_text.substr(m_cursor + 1, end - m_cursor - 1);
    m_cursor = end + 1;
}

void CifTokenizer::ReadTextField()
{
    if (!m_insideBlock)
        throw MakeError("string outside of data block");

    // Kept for the error message, because a missing end is noticed only at the end of the text.
    const uint64_t firstLine = m_line;
    m_textField.clear();
    ++m_cursor;
    do
    {
        // Lines are joined with a plain newline, whatever break the text uses. The break before
        // the closing semicolon is not part of the value, so the last newline is removed below.
        m_textField.append(m_text, m_cursor, FindLineEnd(m_cursor) - m_cursor).push_back('\n');
        if (!NextLine())
            throw MakeError("incomplete multiline data value", firstLine);
    } while (At(m_cursor) != ';');

    m_textField.pop_back();
    ++m_cursor;
    m_token = CifToken::DataValue;
    m_isTextField = true;
}

void CifTokenizer::ReadWord()
{
    const auto begin = m_text.begin() + m_cursor;
    m_tokenText = {begin, std::find_if(begin, m_text.end(), IsCifWhitespace)};
    m_cursor += m_tokenText.size();
    m_token = CifToken::DataValue;

    if (m_tokenText.front() == '_')
    {
        m_token = CifToken::DataName;
        m_tokenText.remove_prefix(1);
    }
    else if (const Keyword* keyword = FindKeyword(m_tokenText))
    {
        m_token = keyword->token;
        // Leaves the name: data_1abc becomes 1abc, and a bare save_ becomes empty.
        m_tokenText.remove_prefix(keyword->word.size());
    }
}

void CifTokenizer::SkipToStatement(bool stopAtDataNames)
{
    // Starts with the next line, so the rest of the current one is dropped unread.
    while (NextLine())
    {
        const std::string_view rest = m_text.substr(m_cursor);
        const auto beginsRest = [&](const Keyword& keyword) { return rest.starts_with(keyword.word); };
        const bool isName = stopAtDataNames && rest.starts_with('_');
        // A text field is read whole, since its lines may look like statements.
        if (isName || rest.starts_with(';') || std::ranges::any_of(k_keywords, beginsRest))
        {
            NextToken();
            // A value here is a text field, now passed, or a word that merely begins like a
            // keyword, such as loop_x. The search goes on behind it.
            if (m_token != CifToken::DataValue)
                return;
        }
    }
    // No line is left, so this sets the end of input.
    NextToken();
}

std::string_view CifTokenizer::GetLineOfToken() const
{
    // An empty result tells the parser that the row cannot be taken as a line.
    if (m_isTextField || !BeginsLine(m_tokenStart))
        return {};
    return m_text.substr(m_tokenStart, FindLineEnd(m_tokenStart) - m_tokenStart);
}

void CifTokenizer::SkipLine(std::string_view line)
{
    // The line must come from GetLineOfToken for the current token, since its length is counted
    // from there.
    m_cursor = m_tokenStart + line.size();
    NextToken();
}
