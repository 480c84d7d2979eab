#include "projects/editpolicy.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "multiplayer/multiplayerclient.h"

bool MayStoreEdits(const Core* core)
{
    return !ConfigManager::GetBoolVariable("demoMode") && !(core && core->GetMultiplayerClient()->IsActiveState());
}
