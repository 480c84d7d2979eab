#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

enum class CifToken
{
    StartOfInput,
    DataBlock,
    GlobalKeyword,
    LoopKeyword,
    SaveFrame,
    StopKeyword,
    DataName,
    DataValue,
    LeftBracket,
    RightBracket,
    EndOfInput
};

/// What error messages call it.
const char* ToString(CifToken token);

/// Splits CIF 1.1 text into tokens without copying it. A copy of the tokenizer is a bookmark.
/// Malformed text throws `std::runtime_error`.
class CifTokenizer
{
public:
    /// Borrows the text, which ends at its first zero byte if it has one.
    explicit CifTokenizer(std::string_view text = {});

    void NextToken();
    /// Passes over whole lines to the next that begins with a lower-case keyword or, if asked, a data name.
    void SkipToStatement(bool stopAtDataNames);

    CifToken GetToken() const { return m_token; }
    bool IsAtKeyword() const { return m_token >= CifToken::DataBlock && m_token <= CifToken::StopKeyword; }
    /// A value without its quotes, a name without its underscore, or the name of a block or frame. Valid until the
    /// next token.
    std::string_view TokenText() const { return m_isTextField ? m_textField : m_tokenText; }

    /// The line that the current token begins, without its line end; empty if the token does not begin one.
    std::string_view GetLineOfToken() const;
    /// Reads the token that follows `GetLineOfToken`.
    void SkipLine(std::string_view line);

    /// Where the current token starts, with its quote.
    size_t GetTokenPosition() const { return m_tokenStart; }
    size_t GetPosition() const { return m_cursor; }
    uint64_t GetLine() const { return m_line; }
    /// Text fields are allowed only inside a named data block.
    void SetInsideBlock(bool inside) { m_insideBlock = inside; }

    /// The message and the line, by default the current one.
    std::runtime_error MakeError(const std::string& message, uint64_t line = 0) const;

private:
    char At(size_t position) const { return position < m_text.size() ? m_text[position] : '\0'; }
    bool BeginsLine(size_t position) const;
    size_t FindLineEnd(size_t from) const;
    /// Moves to the start of the next line; false at the end of the text.
    bool NextLine();
    void SkipWhitespaceAndComments();
    void ReadQuoted();
    void ReadTextField();
    void ReadWord();

    std::string_view m_text;
    size_t m_cursor = 0;
    uint64_t m_line = 1;
    CifToken m_token = CifToken::StartOfInput;
    size_t m_tokenStart = 0;
    std::string_view m_tokenText;
    std::string m_textField;
    bool m_isTextField = false;
    bool m_insideBlock = false;
};

constexpr bool IsCifWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
