/*
 * Gathers DICOM files into series and words the texts that name a series or quote a stored value.
 * AddToSeries fills the list; NameSeries and DescribeSeries need it complete, because they show a
 * UID only where another entry of the list has the same number. Nothing is kept between calls, so
 * a text made from a list that grows later may lack a UID that it then needs.
 */
#include "foundation/voxels/readers/dicom/dicomseries.h"

#include "platform/fs.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <ranges>

namespace Dicom
{
namespace
{
std::string NameFiles(const std::vector<std::string>& files)
{
    if (files.size() == 1)
        return "1 file: " + BareName(files.front());
    // Gives the first and last file in the order they were met, not sorted. The list must hold at
    // least one file, as front() and back() of an empty vector are undefined.
    return std::to_string(files.size()) + " files: " + BareName(files.front()) + " to " + BareName(files.back());
}

std::string NameUid(const std::string& uid)
{
    return uid.empty() ? " without a Series Instance UID" : " of Series Instance UID " + uid;
}

/// The first values of a text, and how many more it gives.
struct QuotedValues
{
    std::string values;
    size_t others = 0;
};

/// Cut where it is longer than k_quotedCharacters, and not inside a character of several bytes.
std::string QuoteValue(std::string_view value)
{
    if (value.size() <= k_quotedCharacters)
        return std::string(value);
    constexpr uint8_t continuationMask = 0xC0;
    constexpr uint8_t continuation = 0x80;
    size_t end = k_quotedCharacters;
    // Reading value[end] is in range, since the value is longer than the cut. If a two-byte
    // character fills bytes 31 and 32, the cut moves from 32 to 31 and drops that character whole.
    while (end > 0 && (static_cast<uint8_t>(value[end]) & continuationMask) == continuation)
        --end;
    return std::string(value.substr(0, end)) + "...";
}

/// As ZR::JoinFirstAsList names texts: each where no more than one would be left.
QuotedValues QuoteFirstValues(std::string_view text)
{
    const auto given = static_cast<size_t>(std::ranges::count(text, '\\')) + 1;
    // Eleven values are all quoted; twelve give ten quoted and two others. So the count of others
    // is 0 or at least 2, and the plural wording after it holds.
    const size_t quoted = given <= k_quotedValues + 1 ? given : k_quotedValues;
    QuotedValues first{{}, given - quoted};
    size_t index = 0;
    for (const std::string_view value : SplitValues(text) | std::views::take(quoted))
        first.values.append(index++ == 0 ? "" : "\\").append(QuoteValue(value));
    return first;
}

std::string SayOthers(size_t others, const char* what)
{
    return others == 0 ? std::string() : " and " + std::to_string(others) + what;
}

bool SharesItsNumber(const SeriesSummary& series, const std::vector<SeriesSummary>& all)
{
    // The series itself may be in the list: its equal UID keeps it from counting as another.
    return std::ranges::any_of(
        all, [&](const SeriesSummary& other) { return other.number == series.number && other.uid != series.uid; });
}
} // namespace

SeriesSummary& AddToSeries(std::vector<SeriesSummary>& all, SeriesSummary file)
{
    const auto found = std::ranges::find_if(all, [&](const SeriesSummary& series) {
        // With a UID the number is ignored; without one the number decides, and only among series
        // that have no UID either.
        return series.uid == file.uid && (!file.uid.empty() || series.number == file.number);
    });
    if (found == all.end())
        return all.emplace_back(std::move(file));
    // Only the file names are taken over: number, description and modality stay those of the first
    // file met.
    found->files.insert(found->files.end(), file.files.begin(), file.files.end());
    return *found;
}

std::string_view WithoutPadding(std::string_view text)
{
    // The length 2 is given because a NUL would otherwise end the literal. For a text that is all
    // padding, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(std::string_view(" \0", 2)) + 1);
}

std::string QuoteValues(std::string_view text)
{
    const QuotedValues quoted = QuoteFirstValues(WithoutPadding(text));
    return "\"" + quoted.values + "\"" + SayOthers(quoted.others, " more values");
}

std::string QuoteText(std::string_view element, std::string_view text, const std::optional<std::string>& read,
                      const std::vector<std::string>& said)
{
    if (WithoutPadding(text).empty())
        return "an empty " + std::string(element);
    // Only capitals count as vowels, and the element name must not be empty.
    const bool isVowel = std::string_view("AEIOU").find(element.front()) != std::string_view::npos;
    const std::string quoted = (isVowel ? "an " : "a ") + std::string(element) + " of " + QuoteValues(text);
    std::vector<std::string> clauses;
    if (read)
    {
        const QuotedValues numbers = QuoteFirstValues(*read);
        clauses.push_back((read->find('\\') == read->npos ? "which is a number" : "whose values are numbers") +
                          std::string(" only as far as \"") + numbers.values + "\"" +
                          SayOthers(numbers.others, " more"));
    }
    clauses.insert(clauses.end(), said.begin(), said.end());
    return clauses.empty() ? quoted : quoted + ", " + ZR::JoinAsList(clauses);
}

std::string NameSeries(const SeriesSummary& series, bool withUid)
{
    std::string name = "series " + std::to_string(series.number);
    if (const std::string_view description = WithoutPadding(series.description); !description.empty())
        name.append(" \"").append(description).append("\"");
    if (withUid)
        name += NameUid(series.uid);
    name += " (";
    if (const std::string_view modality = WithoutPadding(series.modality); !modality.empty())
        name.append(modality).append(", ");
    return name + NameFiles(series.files) + ")";
}

std::string NameSeries(const std::vector<SeriesSummary>& named, const std::vector<SeriesSummary>& all)
{
    std::string names;
    // Sharing is sought in the full list, so a series named alone still gets its UID if an unnamed
    // one has its number.
    for (const SeriesSummary& series : named)
        names += (names.empty() ? "" : ", ") + NameSeries(series, SharesItsNumber(series, all));
    return names;
}

std::string DescribeSeries(const SeriesSummary& series, const std::vector<SeriesSummary>& all)
{
    if (!SharesItsNumber(series, all))
        return series.description;
    const std::string uid = series.uid.empty() ? "no Series Instance UID" : "Series Instance UID " + series.uid;
    // Padding is cut here because text follows it: "T1 " would otherwise leave two spaces before
    // the bracket.
    return std::string(WithoutPadding(series.description)) + " (" + uid + ")";
}

std::string BareName(const std::string& file) { return fs::path(file).filename().string(); }
} // namespace Dicom
