/*
 * Reads the session's ports and audio key from the configuration, falling back to defaults, and
 * supplies a clock in whole seconds that does not run backwards.
 */
#include "multiplayer/sessionsettings.h"

#include "configsettings/configmanager.h"

#include <chrono>

namespace Multiplayer
{
namespace
{
uint16_t GetPort(const char* setting, uint16_t fallback)
{
    const int port = ConfigManager::GetIntVariable(setting);
    // Checked as an int before the cast, so 70000 gives the fallback instead of wrapping to 4464.
    return port > 0 && port <= UINT16_MAX ? static_cast<uint16_t>(port) : fallback;
}
} // namespace

uint16_t GetServerPort() { return GetPort("serverUDP", k_defaultServerPort); }

uint16_t GetClientPort() { return GetPort("localUDP", 0); }

std::string GetAudioKey()
{
    const std::string key = ConfigManager::GetStringVariable("audioKey");
    return key.empty() ? k_defaultAudioKey : key;
}

int64_t GetSessionSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace Multiplayer
