#include "projects/editpolicy.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "multiplayer/multiplayerclient.h"

bool MayStoreEdits(const Core* core)
{
    return MayStoreEdits(core ? core->GetMultiplayerClient() : nullptr);
}

bool MayStoreEdits(const MultiplayerClient* session)
{
    return !ConfigManager::GetBoolVariable("demoMode") && !(session && session->IsActiveState());
}
