/*
 * Splits the setting at each ";" into code and name pairs, keeping the written order and repeated
 * codes; the setting is read anew on every Configured call.
 */
#include "foundation/swcmanager/skeleton/swctypes.h"

#include "configsettings/configmanager.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace
{
/// The decimal number that `text` begins with, after blanks.
std::optional<int> LeadingInteger(const std::string& text)
{
    // For empty or blank text the search gives npos, which min turns into the end, so from_chars
    // sees an empty range and fails.
    const char* begin = text.data() + std::min(text.find_first_not_of(' '), text.size());
    int value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() ? std::optional(value) : std::nullopt;
}
} // namespace

namespace SWCTypes
{
std::vector<std::pair<int, std::string>> Parse(const std::string& setting)
{
    std::vector<std::pair<int, std::string>> types;
    size_t begin = 0;
    // In "1:a;2:b", of size 7, begin goes 0, 4, 8 and the loop ends.
    while (begin <= setting.size())
    {
        const size_t end = std::min(setting.find(';', begin), setting.size());
        const std::string item = setting.substr(begin, end - begin);
        const size_t colon = item.find(':');
        const std::optional<int> code = LeadingInteger(item.substr(0, colon));
        // Only the first colon divides: "3:a:b" gives the name "a:b".
        if (colon != std::string::npos && code)
            types.emplace_back(*code, item.substr(colon + 1));
        begin = end + 1;
    }
    return types;
}

std::vector<std::pair<int, std::string>> Configured() { return Parse(ConfigManager::GetStringVariable("swcTypes")); }
} // namespace SWCTypes
