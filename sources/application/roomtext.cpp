/*
 * Writes the lines of text on the room's screens, through RoomManager's PushTextline with its
 * inline markup. PushWelcome covers the time before a project or session is open, and demo mode;
 * PushSession lists the local server's clients and the session's users. Both read the current
 * state at each call and keep nothing between calls.
 */
#include "application/roomtext.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "room/roommanager.h"
#include "statesync/worldstate.h"

#include <bit>

namespace RoomText
{
namespace
{
// Counted in bytes, not characters, so a name in a non-Latin script is cut after fewer letters.
constexpr int k_longestName = 24;

void PushDemoWarning(RoomManager& room)
{
    room.PushTextline("<b><c#FF3333FF>Demo Mode</c></b>");
    room.PushTextline("<c#FF4444FF>No annotations will save.</c>");
    room.PushTextline("<c#FF4444FF>Press the <b>O</b> key on your keyboard to exit demo mode.</c>");
}

void PushClients(RoomManager& room, MultiplayerServer& server)
{
    room.PushTextline("<b>Running server: %s</b>", server.GetServerName().c_str());
    room.PushTextline("Users:");
    for (const auto& [ip, port, loss, name] : server.GetClientInfo())
    {
        // The address is one number with its first part in the top byte. Shifts bind tighter than
        // &, so each part is moved down before it is masked.
        room.PushTextline("%d.%d.%d.%d:%d \t loss: %d%% \t %s", ip >> 24, ip >> 16 & 255, ip >> 8 & 255, ip & 255, port,
                          loss, name.c_str());
    }
}

void PushUser(RoomManager& room, int argb, const std::string& name)
{
    // The cut must not fall inside a UTF-8 character.
    size_t length = std::min<size_t>(name.size(), k_longestName);
    // Bytes of the form 10xxxxxx continue a character. If byte 24 is the second of a two-byte
    // letter, the length drops to 23 and the letter goes whole. A short name stops at its
    // terminating zero and stays as it is.
    while (length > 0 && (name[length] & 0xC0) == 0x80)
        --length;
    // The markup wants the alpha last: 0xFF3366CC, turned left by 8 bits, becomes 3366ccff.
    room.PushTextline("<b><c#%08x>%.*s </c></b>", std::rotl(uint32_t(argb), 8), int(length), name.c_str());
}

void PushUsers(Core& core)
{
    const MultiplayerClient& client = *core.GetMultiplayerClient();
    const StateSync::WorldState& state = *core.GetWorldState();
    StateSync::UserStrings names = state.m_buffer.GetSlot(StateSync::Sections::UserNames);
    // The session's list may be shorter than the number of slots; the missing names become empty
    // strings, so indexing by slot stays in range.
    names.resize(StateSync::k_userSlotCount);

    for (int slot = 0; slot < int(names.size()); ++slot)
    {
        if (!(client.GetClientSlots() >> slot & 1))
            continue;
        // The user's own line comes from the local settings, not from the shared state.
        if (slot == client.GetUserId())
            PushUser(*core.GetRoom(), ConfigManager::GetIntVariable("avatarColorARGB"),
                     ConfigManager::GetStringVariable("avatarName"));
        else
            PushUser(*core.GetRoom(), state.Values().userColors[slot], names[slot]);
    }
}
} // namespace

void PushWelcome(Core& core)
{
    RoomManager& room = *core.GetRoom();
    const bool demoMode = ConfigManager::GetBoolVariable("demoMode");
    if (core.GetProject() && demoMode)
    {
        PushDemoWarning(room);
        room.PushTextline("<n>");
    }
    // With a project open, the demo warning above is all that appears; the welcome is for a user
    // with neither a project nor a connection.
    if (core.GetProject() || core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected)
        return;

    room.PushTextline("<b>Welcome to Tevoran!</b>");
    if (demoMode)
    {
        room.PushTextline("<n>");
        PushDemoWarning(room);
    }
    room.PushTextline("<n>");
    room.PushTextline("Press the menu button to open the Project Menu.<n>"
                      "In 2D mode, the keyboard menu button is the <b>CTRL</b> button.");
    room.PushTextline("Launch VR mode at the bottom-right corner of this screen,<n>"
                      "or move around with the <b>WASD</b> or <b>Arrow</b> keys and mouse. ");
}

void PushSession(Core& core)
{
    RoomManager& room = *core.GetRoom();
    if (core.GetLocalServer()->IsRunning())
        PushClients(room, *core.GetLocalServer());

    const MultiplayerClient::State state = core.GetMultiplayerClient()->GetState();
    if (state == MultiplayerClient::Connected)
    {
        room.PushTextline("<b>Connected to Tevoran Server:</b>");
        PushUsers(core);
    }
    else if (state == MultiplayerClient::Recording)
    {
        room.PushTextline("<b>Recording...</b>");
    }
}
} // namespace RoomText
