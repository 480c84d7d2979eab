#include "foundation/voxels/readers/toldvalues.h"

#include "zrframework/zrstrings.h"

#include <algorithm>

namespace
{
/// The values of one reason, each once.
struct ValuesOfReason
{
    ToldReason reason;
    std::vector<std::string> given;
};

/// Values grouped by reason, in the order in which the reasons first come, and what is taken of them, each once.
struct GroupedValues
{
    std::vector<ValuesOfReason> reasons;
    std::vector<std::string> taken;
};

void AddOnce(std::vector<std::string>& texts, const std::string& text)
{
    if (std::ranges::find(texts, text) == texts.end())
        texts.push_back(text);
}

GroupedValues GroupByReason(std::span<const ToldValue> values)
{
    GroupedValues grouped;
    for (const ToldValue& value : values)
    {
        auto group = std::ranges::find(grouped.reasons, value.reason, &ValuesOfReason::reason);
        if (group == grouped.reasons.end())
            group = grouped.reasons.insert(group, {value.reason, {}});
        AddOnce(group->given, value.given);
        AddOnce(grouped.taken, value.taken);
    }
    return grouped;
}

/// The reason's clause for so many values, after a comma; nothing where the values say why.
std::string SayReason(const ToldReason& reason, size_t values)
{
    const std::string& clause = values == 1 ? reason.ofOne : reason.ofSeveral;
    return clause.empty() ? clause : ", " + clause;
}

/// The values of each reason, the first of them named and the others counted, each reason's clause after them where
/// `withReasons`.
std::string NameValues(const GroupedValues& grouped, bool withReasons)
{
    std::string said;
    for (const auto& [reason, given] : grouped.reasons)
        said += (said.empty() ? "" : ", and ") + ZR::JoinFirstAsList(given, k_namedToldValues) +
                (withReasons ? SayReason(reason, given.size()) : std::string());
    return said;
}

std::string SayTaken(const std::vector<std::string>& taken)
{
    return "; the project takes " + ZR::JoinFirstAsList(taken, k_namedToldValues);
}

/// Files of a series that give alike.
struct AlikeFiles
{
    std::vector<std::string> names;
    GroupedValues values;
    std::string described;
};

/// Files of a series that are told for the same reasons.
struct FilesOfReasons
{
    std::vector<ToldReason> reasons;
    std::vector<AlikeFiles> alike;
};

std::vector<ToldReason> ListReasons(const GroupedValues& grouped)
{
    std::vector<ToldReason> reasons;
    for (const ValuesOfReason& values : grouped.reasons)
        reasons.push_back(values.reason);
    return reasons;
}

std::vector<FilesOfReasons> GroupByReasons(std::span<const ToldFile> files)
{
    std::vector<FilesOfReasons> groups;
    for (const ToldFile& file : files)
    {
        if (file.values.empty())
            continue;
        GroupedValues values = GroupByReason(file.values);
        const std::vector<ToldReason> reasons = ListReasons(values);
        auto group = std::ranges::find_if(
            groups, [&](const FilesOfReasons& other) { return std::ranges::is_permutation(other.reasons, reasons); });
        if (group == groups.end())
            group = groups.insert(group, {reasons, {}});
        const std::string described = DescribeToldValues(file.values);
        auto alike = std::ranges::find(group->alike, described, &AlikeFiles::described);
        if (alike == group->alike.end())
            alike = group->alike.insert(alike, {{}, std::move(values), described});
        alike->names.push_back(file.name);
    }
    return groups;
}

/// Those that come first in a notice are followed by the verb, which the others share.
std::string NameFiles(const std::vector<std::string>& names, bool withVerb)
{
    const std::string named = ZR::JoinFirstAsList(names, k_namedToldValues);
    return withVerb ? named + (names.size() == 1 ? " gives" : " give") : named;
}

std::string DescribeFilesOfReasons(const FilesOfReasons& files)
{
    const std::vector<AlikeFiles>& alike = files.alike;
    if (alike.size() == 1)
        return NameFiles(alike.front().names, true) + " " + alike.front().described;
    // Of one reason, its clause follows all that they give, as it follows the values of one file.
    const bool isOfOneReason = files.reasons.size() == 1;
    // As JoinFirstAsList names texts: each where no more than one would be left.
    const size_t named = alike.size() <= k_namedToldValues + 1 ? alike.size() : k_namedToldValues;
    std::vector<std::string> said;
    std::vector<std::string> taken;
    size_t others = 0;
    for (size_t i = 0; i < alike.size(); ++i)
    {
        for (const std::string& value : alike[i].values.taken)
            AddOnce(taken, value);
        if (i < named)
            said.push_back(NameFiles(alike[i].names, i == 0) + " " + NameValues(alike[i].values, !isOfOneReason));
        else
            others += alike[i].names.size();
    }
    if (others > 0)
        said.push_back(ZR::Format("%zu more files the like", others));
    // What they give differs, so that there are several values.
    return ZR::JoinAsList(said, isOfOneReason ? ZR::ListPunctuation::Commas : ZR::ListPunctuation::Semicolons) +
           (isOfOneReason ? SayReason(files.reasons.front(), alike.size()) : std::string()) + SayTaken(taken);
}
} // namespace

std::string DescribeToldValues(std::span<const ToldValue> values)
{
    if (values.empty())
        return {};
    const GroupedValues grouped = GroupByReason(values);
    return NameValues(grouped, true) + SayTaken(grouped.taken);
}

std::vector<std::string> DescribeToldFiles(std::span<const ToldFile> files)
{
    std::vector<std::string> notices;
    for (const FilesOfReasons& group : GroupByReasons(files))
        notices.push_back(DescribeFilesOfReasons(group));
    return notices;
}
