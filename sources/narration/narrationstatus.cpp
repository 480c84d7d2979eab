#include "narration/narrationstatus.h"

#include "multiplayer/multiplayerclient.h"

bool IsFollowingWorldState(const MultiplayerClient& client, const NarrationStatus& narration)
{
    return client.GetState() == MultiplayerClient::Connected || narration.IsPlaying();
}
