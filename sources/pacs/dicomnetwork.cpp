#include "pacs/dicomnetwork.h"

#include "configsettings/configmanager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace DicomNetwork
{
namespace
{
constexpr size_t k_maxUidLength = 64;
constexpr long k_maxPort = 65535;
} // namespace

std::optional<uint16_t> ParsePort(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || port < 1 || port > k_maxPort)
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

bool IsValidUid(const std::string& text)
{
    return !text.empty() && text.size() <= k_maxUidLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; });
}

std::string GetOwnTitle()
{
    return ConfigManager::GetEarlyStringVariable("aeTitle", "TEVORAN");
}
} // namespace DicomNetwork
