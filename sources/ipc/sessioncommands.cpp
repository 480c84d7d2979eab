/*
 * Carries out session requests that arrive as text, from refreshing the lists to shutting down.
 * Where a payload is used, it is read and checked before OnFrameThread, and the task takes the
 * values it needs by copy; the core itself is touched only inside such a task. FinishWith gives
 * the reply, early for a refused payload and otherwise within the task, with one call on each
 * path.
 */
#include "ipc/ipccommands.h"

#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/serversecretaryrelay.h"
#include "online/userauthenticator.h"
#include "stage/confettimanager.h"
#include "statesync/stateprocessorregister.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrtextengine/textengine.h"

#include <algorithm>
#include <optional>

namespace
{
/// Stands for "leave" where a name or code is expected.
constexpr std::string_view k_singleBlank = " ";
constexpr int k_messageWidth = 500;
constexpr int k_messageMilliseconds = 15000;
constexpr int k_maxCelebrations = 50;

/// Decimal digits only, at least one, and not zero; any number past the most is the most.
std::optional<int> ParseCelebrationCount(const std::string& text)
{
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Capping at every digit keeps the sum at 50 * 10 + 9 or less, so a long input cannot
    // overflow: "1200" goes 1, 12, 50, 50.
    int count = 0;
    for (const char digit : text)
        count = std::min(count * 10 + (digit - '0'), k_maxCelebrations);
    // Empty text passes the digit test above and ends here with 0, as "000" does, so both are
    // refused.
    return count > 0 ? std::optional(count) : std::nullopt;
}
} // namespace

template <>
void RefreshListsCommand::Execute(const char*, size_t)
{
    OnFrameThread([this] {
        m_core->GetCardManager()->RefreshProjectTreeView();
        m_core->GetCardManager()->RefreshPresentationTreeView();
        if (m_core->GetMenuStateMachine()->IsCurrentMenu(MenuId::Main))
            m_core->GetEventManager()->Post(ZR::BasicEvents::GUIAction{"mm_refresh_scroll_items"});
        FinishWith("Refreshed project and presentation list.");
    });
}

template <>
void JoinServerCommand::Execute(const char* payload, size_t size)
{
    const std::string code = GetText(payload, size);
    const bool isLeaving = code == k_singleBlank;
    const ServerInfo room = ServerSecretaryRelay::FindPrivateRoom(code);
    // Both refusals come before the frame task, so a wrong code or a differing processor hash
    // leaves a running session connected. Leaving skips them, as it needs no room.
    if (!isLeaving && room.name == ServerSecretaryRelay::k_noSuchRoom)
        return FinishWith("Could not find a server with access code: " + code);
    if (!isLeaving && room.procHash != StateProcessorRegister::GetProcessorHash())
        return FinishWith("This version of Tevoran is not compatible with the selected server.");

    OnFrameThread([this, room, isLeaving] {
        MultiplayerClient& client = *m_core->GetMultiplayerClient();
        if (client.GetState() != MultiplayerClient::Off)
        {
            // A client in use is taken down first. Leaving needs no more than this, while joining
            // goes on to a fresh Init.
            client.Disconnect();
            client.Deinit();
        }
        if (isLeaving)
            return FinishWith("Disconnecting from multiplayer server.");
        client.Init();
        client.Connect(room, "");
        FinishWith("Connecting to the selected server.");
    });
}

template <>
void ShootConfettiCommand::Execute(const char* payload, size_t size)
{
    const std::optional<int> count = ParseCelebrationCount(GetText(payload, size));
    if (!count)
        return FinishWith("Invalid argument for shooting confetti.");

    OnFrameThread([this, count = *count] {
        ConfettiManager& confetti = *m_core->GetConfettiManager();
        for (int i = 0; i < count; ++i)
            confetti.ShootConfetti();
        FinishWith("Shooting confetti.");
    });
}

template <>
void DisplayMessageCommand::Execute(const char* payload, size_t size)
{
    // The text is taken out of the payload while the capture is built, so the task does not depend
    // on the buffer after Execute returns.
    OnFrameThread([this, text = GetText(payload, size)] {
        TextEngine& engine = TextEngine::GetInstance();
        const std::string wrapped =
            engine.GetWordWrappedString(text, k_messageWidth, engine.GetFontStyleIndex("Large"));
        m_core->GetHUD()->ShowMessage(wrapped, k_messageMilliseconds);
        FinishWith("Message displayed.");
    });
}

template <>
void AuthenticateCommand::Execute(const char* payload, size_t size)
{
    static constexpr const char* k_failed = "Authentication has failed.";
    const std::vector<std::string> fields = Split(GetText(payload, size), ' ');
    // Token and id are the first two fields between blanks; further ones are ignored, and a single
    // field is refused without a login attempt.
    if (fields.size() < 2)
        return FinishWith(k_failed);

    OnFrameThread([this, token = fields[0], id = fields[1]] {
        UserAuthenticator& account = *m_core->GetUserAuthenticator();
        const bool isAccepted = account.LogInWithToken(token, id) == UserAuthenticator::k_accepted;
        FinishWith(isAccepted ? "Authentication has succeeded." : k_failed);
    });
}

template <>
void ShutdownCommand::Execute(const char*, size_t)
{
    OnFrameThread([this] {
        // The core is taken into a local so that nothing is read from this command after
        // FinishWith, and the reply goes out before closing starts.
        Core& core = *m_core;
        FinishWith("Tevoran is shutting down.");
        core.CloseTevoranFromLayoutManager();
    });
}
