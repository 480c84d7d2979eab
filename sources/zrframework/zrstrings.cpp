/*
 * Converts text between encodings, compares it without regard to case, formats it and words
 * messages for the user. The Unicode conversions run through Convert, which reports malformed text
 * as an empty optional; its callers choose between an empty string, a complaint and an exception.
 * The code page functions read one table in opposite directions. ToLower and the comparisons share
 * FoldCase, so they agree on which letters are equal.
 */
#include "zrframework/zrstrings.h"

#include "platform/process.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace
{
constexpr const char* k_badConversion = "bad conversion";

struct SystemErrorWords
{
    int code;
    const char* words;
};

/// The errors that a user can do something about, as they would say them.
constexpr SystemErrorWords k_systemErrorWords[] = {
    {ENOSPC, "the disk is full"},
    {EDQUOT, "the disk quota is used up"},
    {EFBIG, "the file would be larger than this program may write"},
    {EROFS, "the disk is read-only"},
    {EACCES, "permission is denied"},
    {EPERM, "permission is denied"},
    {ENOENT, "the folder does not exist"},
    {ENOTDIR, "part of the path is not a folder"},
    {ENAMETOOLONG, "the name is too long"},
    {ENOMEM, "there is not enough memory"},
    {EMFILE, "too many files are open"},
    {ENFILE, "too many files are open"},
    {EIO, "the disk failed to read or write"},
};

// The bytes that stand for one character in either code page.
struct CodePagePair
{
    uint8_t cp437;
    uint8_t latin1;
};

// A byte may appear once per column. MakeByteMap writes in table order, so a second pair with the
// same byte would override the first in one direction.
constexpr CodePagePair k_sharedCharacters[] = {
    {0x14, 0xB6}, {0x15, 0xA7}, {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE2}, {0x84, 0xE4}, {0x85, 0xE0},
    {0x86, 0xE5}, {0x87, 0xE7}, {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF}, {0x8C, 0xEE}, {0x8D, 0xEC},
    {0x8E, 0xC4}, {0x8F, 0xC5}, {0x90, 0xC9}, {0x91, 0xE6}, {0x92, 0xC6}, {0x93, 0xF4}, {0x94, 0xF6}, {0x95, 0xF2},
    {0x96, 0xFB}, {0x97, 0xF9}, {0x98, 0xFF}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9B, 0xA2}, {0x9C, 0xA3}, {0x9D, 0xA5},
    {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA6, 0xAA}, {0xA7, 0xBA},
    {0xA8, 0xBF}, {0xAA, 0xAC}, {0xAB, 0xBD}, {0xAC, 0xBC}, {0xAD, 0xA1}, {0xAE, 0xAB}, {0xAF, 0xBB}, {0xE1, 0xDF},
    {0xE6, 0xB5}, {0xF1, 0xB1}, {0xF6, 0xF7}, {0xF8, 0xB0}, {0xFA, 0xB7}, {0xFD, 0xB2}, {0xFF, 0xA0}};

using ByteMap = std::array<uint8_t, 256>;

// The member pointers choose the direction: the pair {0x81, 0xFC} sets map[0x81] to 0xFC one way
// and map[0xFC] to 0x81 the other.
constexpr ByteMap MakeByteMap(uint8_t CodePagePair::*from, uint8_t CodePagePair::*to)
{
    ByteMap map{};
    // Starting from the identity lets unlisted bytes pass through. The mapping is therefore not
    // reversible for every byte: 0xE4 is unlisted as CP437 and stays 0xE4, but the way back turns
    // it into 0x84.
    std::iota(map.begin(), map.end(), 0);
    for (const CodePagePair& pair : k_sharedCharacters)
        map[pair.*from] = pair.*to;
    return map;
}

constexpr ByteMap k_cp437ToLatin1 = MakeByteMap(&CodePagePair::cp437, &CodePagePair::latin1);
constexpr ByteMap k_latin1ToCp437 = MakeByteMap(&CodePagePair::latin1, &CodePagePair::cp437);

std::string MapBytes(std::string text, const ByteMap& map)
{
    for (char& c : text)
        c = static_cast<char>(map[static_cast<uint8_t>(c)]);
    return text;
}

template <class To, class From>
std::optional<std::basic_string<To>> Convert(const From& text)
{
    try
    {
        // `stop` makes Boost throw at the first malformed sequence; its default would skip the
        // sequence and return the rest.
        return boost::locale::conv::utf_to_utf<To>(text, boost::locale::conv::stop);
    }
    catch (const boost::locale::conv::conversion_error&)
    {
        return std::nullopt;
    }
}

template <class Text>
Text ValueOrComplain(std::optional<Text> converted)
{
    if (!converted)
        std::fprintf(stderr, "%s\n", k_badConversion);
    return std::move(converted).value_or(Text());
}

// Bytes from 0x80 up are left alone, so multibyte UTF-8 characters survive folding. Being
// unsigned, they also sort after ASCII.
unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
} // namespace

// Passing c_str() rather than the string is what ends the text at the first zero.
std::wstring ToWideString(const std::string& local) { return Convert<wchar_t>(local.c_str()).value_or(L""); }

std::string ToNarrowString(const std::wstring& wide) { return Convert<char>(wide.c_str()).value_or(""); }

// Malformed input is already an empty string when it reaches WideToUtf8, so nothing is printed for
// it.
std::string LocalToUtf8(const std::string& local) { return WideToUtf8(ToWideString(local)); }

std::string Utf8ToLocal(const std::string& utf8) { return ToNarrowString(Utf8StringToWide(utf8)); }

std::string WideToUtf8(const std::wstring& wide) { return ValueOrComplain(Convert<char>(wide)); }

std::wstring Utf8StringToWide(const std::string& utf8) { return ValueOrComplain(Convert<wchar_t>(utf8)); }

std::wstring Utf8ToWide(const char* utf8)
{
    if (std::optional<std::wstring> wide = Convert<wchar_t>(utf8))
        return std::move(*wide);
    throw std::range_error(k_badConversion);
}

std::string Cp437ToLatin1(std::string text) { return MapBytes(std::move(text), k_cp437ToLatin1); }

std::string Latin1ToCp437(std::string text) { return MapBytes(std::move(text), k_latin1ToCp437); }

namespace ZR
{
std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatV(const char* format, va_list arguments)
{
    // A null format gives an empty string.
    return format ? Platform::FormatInvariant(format, arguments) : std::string();
}

std::string ToLower(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), FoldCase);
    return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, FoldCase, FoldCase);
}

bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    // The tie-break keeps names that differ only in case distinct in sorted containers: "README"
    // comes before "readme" because 'R' is the smaller byte, yet both come after "a".
    return EqualsIgnoringCase(a, b) ? a < b : std::ranges::lexicographical_compare(a, b, {}, FoldCase, FoldCase);
}

std::string DescribeSystemError(int code)
{
    if (const auto* known = std::ranges::find(k_systemErrorWords, code, &SystemErrorWords::code);
        known != std::end(k_systemErrorWords))
        return known->words;
    // The system's own text, as part of a sentence.
    std::string text = std::generic_category().message(code);
    // Lets the text follow a colon or a comma: "Invalid argument" becomes "invalid argument".
    if (!text.empty())
        text[0] = FoldCase(text[0]);
    return text;
}

std::string JoinAsList(const std::vector<std::string>& texts, ListPunctuation punctuation)
{
    const bool bySemicolons = punctuation == ListPunctuation::Semicolons;
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const bool isLast = i + 1 == texts.size();
        // Each separator is added in front of its text, so it depends on whether that text is the
        // last. With three texts and commas, i = 1 adds ", " and i = 2 adds " and "; with two
        // texts, i = 1 is already the last.
        if (i > 0)
            joined += bySemicolons ? (isLast ? "; and " : "; ") : (isLast ? " and " : ", ");
        joined += texts[i];
    }
    return joined;
}

std::string JoinFirstAsList(const std::vector<std::string>& texts, size_t count, ListPunctuation punctuation)
{
    // Four texts with a count of 3 are listed in full, as "1 more" would only take the place of
    // the fourth.
    if (texts.size() <= count + 1)
        return JoinAsList(texts, punctuation);
    std::vector<std::string> first(texts.begin(), texts.begin() + static_cast<ptrdiff_t>(count));
    // The remainder joins as an ordinary last item, so JoinAsList puts the "and" before it: five
    // texts with a count of 3 end in "and 2 more".
    first.push_back(std::to_string(texts.size() - count) + " more");
    return JoinAsList(first, punctuation);
}
} // namespace ZR
