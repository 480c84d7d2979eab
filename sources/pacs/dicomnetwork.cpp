/*
 * Checks the text of ports and UIDs, and reads this application's own title from the
 * configuration.
 */
#include "pacs/dicomnetwork.h"

#include "configsettings/configmanager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace DicomNetwork
{
namespace
{
constexpr size_t k_maxUidLength = 64;
} // namespace

std::optional<uint16_t> ParsePort(const std::string& text)
{
    const char* const end = text.data() + text.size();
    uint16_t port = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    // The whole text must be a number from 1 to 65535: "104" passes, while "104x", " 104", "65536"
    // and "0" give nothing.
    if (error != std::errc() || stop != end || port == 0)
        return std::nullopt;
    return port;
}

bool IsValidUid(const std::string& text)
{
    // The cast matters because isdigit is undefined for negative char values.
    return !text.empty() && text.size() <= k_maxUidLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; });
}

std::string GetOwnTitle() { return ConfigManager::GetEarlyStringVariable("aeTitle", "TEVORAN"); }
} // namespace DicomNetwork
