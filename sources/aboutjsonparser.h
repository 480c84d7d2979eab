#pragma once

#include <string>
#include <vector>

/// The libraries that Tevoran is built with, for the host's About box.
class AboutJSONParser
{
public:
    struct AboutLicenseEntry
    {
        std::string name;
        std::string license;
        std::string website;
    };

    /// The shape of "licenses.json".
    struct LicenseJson
    {
        std::string version;
        std::string revisionDate;
        std::vector<AboutLicenseEntry> TevoranLibs;
        bool isValid = false;
    };

    /// Reads "licenses.json". A missing or malformed file is logged and leaves the list empty.
    void ParseAboutInfo();

    std::vector<AboutLicenseEntry> GetLicenseList() const { return m_entries; }
    /// The first entry of that name, or an empty one.
    AboutLicenseEntry GetLicenseEntry(std::string name) const;

private:
    std::vector<AboutLicenseEntry> m_entries;
};
