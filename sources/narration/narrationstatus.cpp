/*
 * Tells when the shared world state drives the scene, and when that showing has ended.
 */
#include "narration/narrationstatus.h"

#include "multiplayer/multiplayerclient.h"

#include <utility>

bool IsFollowingWorldState(const MultiplayerClient& client, const NarrationStatus& narration)
{
    return client.GetState() == MultiplayerClient::Connected || narration.IsPlaying();
}

bool SharedAnnotationsWatch::HasEnded(const MultiplayerClient* client, const NarrationStatus* narration)
{
    // A paused narration still counts as shown here, whereas IsFollowingWorldState accepts only a
    // playing one.
    const bool isShown =
        (client && client->GetState() == MultiplayerClient::Connected) || (narration && narration->IsReplaying());
    return std::exchange(m_wasShown, isShown) && !isShown;
}
