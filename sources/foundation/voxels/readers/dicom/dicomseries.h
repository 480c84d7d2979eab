#pragma once

#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace Dicom
{
/// A series of DICOM files as messages name it. Its texts may carry the padding that the files store.
struct SeriesSummary
{
    uint32_t number = 0;
    /// Series Instance UID; empty where the files have none.
    std::string uid;
    std::string description;
    std::string modality;
    /// Its files, paths or bare names, in the order they were met.
    std::vector<std::string> files;
};

/// Adds the files of `file`, a series of one file, to the series of `all` that it belongs to, or else `file` as a new
/// series. A series is the files of one Series Instance UID, and, of files without one, those of one Series Number.
/// Returns the series that it joined.
SeriesSummary& AddToSeries(std::vector<SeriesSummary>& all, SeriesSummary file);

/// A DICOM text without the spaces and NULs that pad it to an even length.
std::string_view WithoutPadding(std::string_view text);

/// The values of a DICOM text that backslashes separate, as views of it, in one pass however many there are.
inline auto SplitValues(std::string_view text)
{
    return std::views::split(text, '\\') |
           std::views::transform([](const auto value) { return std::string_view(value.begin(), value.end()); });
}

/// Of a text of many values, so many are quoted, and the others counted, as ZR::JoinFirstAsList names texts.
constexpr size_t k_quotedValues = 10;
/// Of a value longer than any number is written, so many characters are quoted.
constexpr size_t k_quotedCharacters = 32;

/// A text of values that backslashes separate, quoted as a notice quotes it, but for its padding: `"0,0\2,5"`; of
/// more than k_quotedValues + 1 values only the first k_quotedValues, and how many more, as `"0,0\2,5\...\22,5" and
/// 190 more values`, and of a value of more than k_quotedCharacters only as many, followed by "...", so that no text
/// makes a notice long.
std::string QuoteValues(std::string_view text);

/// A text that a file gives for an element, as a notice quotes it by QuoteValues: `a Rescale Slope of "abc"`, or `an
/// empty Rescale Slope`; where only the numbers that its values start with are `read`, as of a text that goes on past
/// them, how far it is numbers, likewise bounded: `a Slice Thickness of "2,5", which is a number only as far as "2"`,
/// and of several values `an Image Position (Patient) of "-7,75\-7,75\2,5", whose values are numbers only as far as
/// "-7\-7\2"`; followed by what else is `said` of its values, as `whose first value is no finite number`.
std::string QuoteText(std::string_view element, std::string_view text,
                      const std::optional<std::string>& read = std::nullopt, const std::vector<std::string>& said = {});

/// As `series 2 "T1 axial" (MR, 6 files: a1.dcm to a6.dcm)`. The UID is named, or its absence, when `withUid`: where
/// two series share a number, nothing else tells them apart.
std::string NameSeries(const SeriesSummary& series, bool withUid);

/// Each series named, joined by commas; with its UID where its number is shared by another of `all`.
std::string NameSeries(const std::vector<SeriesSummary>& named, const std::vector<SeriesSummary>& all);

/// The series' description as a list to choose from shows it: followed, where another of `all` shares its number, by
/// its UID or its absence, as `T1 (Series Instance UID 1.2.3)`. Elsewhere with the padding that the files store.
std::string DescribeSeries(const SeriesSummary& series, const std::vector<SeriesSummary>& all);

/// The file's name without its folder.
std::string BareName(const std::string& file);
} // namespace Dicom
