#include "foundation/swcmanager/skeleton/swctypes.h"

#include "configsettings/configmanager.h"

namespace SWCTypes
{
std::vector<std::pair<int, std::string>> Parse(const std::string& setting)
{
    std::vector<std::pair<int, std::string>> types;
    size_t begin = 0;
    while (begin <= setting.size())
    {
        const size_t end = std::min(setting.find(';', begin), setting.size());
        const std::string item = setting.substr(begin, end - begin);
        const size_t colon = item.find(':');
        if (colon != std::string::npos)
            types.emplace_back(std::stoi(item.substr(0, colon)), item.substr(colon + 1));
        begin = end + 1;
    }
    return types;
}

std::vector<std::pair<int, std::string>> Configured()
{
    return Parse(ConfigManager::GetStringVariable("swcTypes"));
}
} // namespace SWCTypes
