/*
 * Reads the setting and the session's state afresh on each call, caching nothing.
 */
#include "projects/editpolicy.h"

#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"

bool MayStoreEdits(const MultiplayerClient* session)
{
    return !ConfigManager::GetBoolVariable("demoMode") && !(session && session->IsActiveState());
}
