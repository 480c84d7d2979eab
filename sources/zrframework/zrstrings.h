#pragma once

#include "zrframework/zrlog.h"

#include <string>
#include <string_view>
#include <vector>

// Narrow text is UTF-8 whatever the process's locale, so "local" below means UTF-8 too. A wide character is one code
// point.

/// These stop at the first zero and give an empty string for malformed text.
std::wstring ToWideString(const std::string& local);
std::string ToNarrowString(const std::wstring& wide);
std::string LocalToUtf8(const std::string& local);
std::string Utf8ToLocal(const std::string& utf8);

/// These convert zeros too. Malformed text gives an empty string and a line on standard error.
std::string WideToUtf8(const std::wstring& wide);
std::wstring Utf8StringToWide(const std::string& utf8);

/// Throws `std::range_error` for malformed text.
std::wstring Utf8ToWide(const char* utf8);

/// Map the characters that the two code pages share, and leave every other byte alone.
std::string Cp437ToLatin1(std::string text);
std::string Latin1ToCp437(std::string text);

/// Each segment followed by a slash. Nothing is escaped, and no slash is removed.
template <class... Segments>
std::string JoinUrlPath(const Segments&... segments)
{
    std::string url;
    (url.append(segments).push_back('/'), ...);
    return url;
}

namespace ZR
{
/// `sprintf` into a string. The decimal separator is a point in every locale.
ZR_PRINTF_FORMAT(1) std::string Format(const char* format, ...);
std::string FormatV(const char* format, va_list arguments);

/// These fold ASCII letters only.
std::string ToLower(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
/// The order of folder listings. Names that differ only in case are ordered by their bytes.
bool LessIgnoringCase(std::string_view a, std::string_view b);

/// What a system error code (an `errno`) means, in words for the user: ENOSPC is "the disk is full".
std::string DescribeSystemError(int code);

/// How the items of a written list are set apart: by commas, or by semicolons where an item holds commas of its own.
enum class ListPunctuation
{
    Commas,
    Semicolons
};

/// The texts joined as a list is written: "a", "a and b", "a, b and c"; with semicolons "a; and b", "a; b; and c".
std::string JoinAsList(const std::vector<std::string>& texts, ListPunctuation punctuation = ListPunctuation::Commas);

/// The first `count` texts and how many others there are, joined as a list: "a, b, c and 5 more"; every text where
/// no more than one would be left.
std::string JoinFirstAsList(const std::vector<std::string>& texts, size_t count,
                            ListPunctuation punctuation = ListPunctuation::Commas);
} // namespace ZR
