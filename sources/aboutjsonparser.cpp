/*
 * Turns the licence resource into a list of entries that can be copied out whole or searched by
 * name. The list stays empty until ParseAboutInfo has run, and each run replaces what the previous
 * one loaded.
 */
#include "aboutjsonparser.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <algorithm>

namespace
{
constexpr const char* k_fileName = "licenses.json";

std::vector<AboutJSONParser::AboutLicenseEntry> ParseEntries(const std::string& text)
{
    Json::Reader reader;
    Json::Value root;
    if (!reader.parse(text, root, false))
        throw std::runtime_error(reader.getFormattedErrorMessages());

    std::vector<AboutJSONParser::AboutLicenseEntry> entries;
    // A root object without this key yields a null value, which iterates as empty, so such a file
    // gives no entries and no warning.
    for (const Json::Value& library : root["TevoranLibs"])
        entries.push_back({library["name"].asString(), library["license"].asString(), library["website"].asString()});
    return entries;
}
} // namespace

void AboutJSONParser::ParseAboutInfo()
{
    // Cleared before reading, so a reload that fails does not keep the earlier entries.
    m_entries.clear();
    Print(LogInfo, "Reading Licenses JSON file: %s", k_fileName);

    const std::optional<std::string> text = ZR::ReadResource(k_fileName);
    if (!text)
    {
        QZWARNING("Missing About JSON file: %s", k_fileName);
        return;
    }

    try
    {
        // Assigned only once the whole text is parsed, so an exception halfway through cannot
        // leave a partial list.
        m_entries = ParseEntries(*text);
    }
    catch (const std::exception& error)
    {
        QZWARNING("Failed to parse licenses.json: %s", error.what());
    }
}

AboutJSONParser::AboutLicenseEntry AboutJSONParser::GetLicenseEntry(std::string name) const
{
    const auto found = std::ranges::find(m_entries, name, &AboutLicenseEntry::name);
    return found != m_entries.end() ? *found : AboutLicenseEntry();
}
