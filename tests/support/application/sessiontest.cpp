/*
 * Sets the server's port from the process id and then runs the server; process 41234 gets port
 * 31234.
 */
#include "support/application/sessiontest.h"

#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerserver.h"
#include "platform/process.h"

int ServeSession(Core& core)
{
    const int port = 30000 + int(Platform::GetProcessId() % 20000);
    ConfigManager::SetIntVariable("serverUDP", port);
    core.GetLocalServer()->Run("test");
    return port;
}
