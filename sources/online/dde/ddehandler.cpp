/*
 * Turns texts that arrive over a link into one of two actions: joining a private room by access
 * code, or handing the text to a callback. After Init has opened the link, both check methods poll
 * it, sort whatever came into one shared record and then act on their own kind alone. Either may
 * thus pick up a launch meant for the other, which stays pending until that one runs.
 */
#include "online/dde/ddehandler.h"

#include "audio/audiorecorder.h"
#include "common/csharpcallback.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/serversecretaryrelay.h"
#include "narration/narrationstatus.h"
#include "online/ddelink.h"
#include "platform/dialogs.h"
#include "statesync/stateprocessorregister.h"

#include <string>
#include <vector>

namespace
{
constexpr const char* k_exhibraWord = "exhibra";
constexpr size_t k_privateServerFields = 3;
constexpr size_t k_minExhibraFields = 4;

/// What the links have asked for and the frame has not done yet.
struct Launches
{
    DdeLink link;
    bool isJoinPending = false;
    std::string accessCode;
    bool isExhibraPending = false;
    std::string exhibraText;
};

Launches& GetLaunches()
{
    // Created at the first use and shared by all handlers. It outlives each of them, so Free has
    // to close the link explicitly.
    static Launches launches;
    return launches;
}

/// Split at every colon: "a::b" is "a", "" and "b".
std::vector<std::string> SplitAtColons(const std::string& text)
{
    // Starts with one field, so an empty text gives one empty field and two colons give three.
    std::vector<std::string> fields(1);
    for (const char c : text)
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    return fields;
}

void TakeLaunch(const std::string& text)
{
    Launches& launches = GetLaunches();
    const std::vector<std::string> fields = SplitAtColons(text);
    // The field count decides first: "a:b:1234" joins with code 1234, and even "a:b:exhibra" is a
    // join, while "a:b:exhibra:x" is the other kind. A newer access code replaces one still
    // pending, but a pending exhibra text is kept and later ones are ignored.
    if (fields.size() == k_privateServerFields)
    {
        launches.accessCode = fields[2];
        launches.isJoinPending = true;
    }
    else if (fields.size() >= k_minExhibraFields && fields[2] == k_exhibraWord && !launches.isExhibraPending)
    {
        launches.exhibraText = text;
        launches.isExhibraPending = true;
    }
}

void TakeLaunches() { GetLaunches().link.Poll(TakeLaunch); }

void ShowError(const std::string& caption, const std::string& text)
{
    Platform::GetDialogs()->ShowMessage({caption, text, Platform::Message::Icon::Error});
}
} // namespace

DDEHandler::DDEHandler(MultiplayerClient& client, NarrationControls& narration, AudioRecorder& recorder)
    : m_client(client), m_narration(narration), m_recorder(recorder)
{
}

int DDEHandler::Init()
{
    GetLaunches().link.Open();
    return 0;
}

void DDEHandler::Free() { GetLaunches().link.Close(); }

void DDEHandler::CheckForExhibraLaunch()
{
    // Polls before the enabled test, so that launches are noted even while this check is off; a
    // pending text is then delivered once it is on.
    TakeLaunches();
    Launches& launches = GetLaunches();
    if (!m_exhibraCheckEnabled || !launches.isExhibraPending || launches.exhibraText.size() <= 1)
        return;
    launches.isExhibraPending = false;
    // Flag and text are cleared before the callback, so a call back into this method cannot
    // deliver the text twice. Without a callback the text is discarded.
    const std::string text = std::exchange(launches.exhibraText, {});
    if (m_linkCallback)
        m_linkCallback->PerformVoidCallbackStringArg(text);
}

void DDEHandler::CheckForPrivateServerLaunch()
{
    TakeLaunches();
    Launches& launches = GetLaunches();
    if (!launches.isJoinPending || launches.accessCode.empty())
        return;
    // Cleared before Join and not after it, so that a launch noted during the join would not be
    // wiped.
    const std::string code = std::exchange(launches.accessCode, {});
    launches.isJoinPending = false;
    Join(code);
}

void DDEHandler::Join(const std::string& accessCode)
{
    // Both tests come before anything is stopped: a wrong code or an incompatible room leaves the
    // present session and recordings as they were.
    const ServerInfo room = ServerSecretaryRelay::FindPrivateRoom(accessCode);
    if (room.name == ServerSecretaryRelay::k_noSuchRoom)
        return ShowError("Invalid Access Code", "Could not find a server with access code: " + accessCode);
    if (room.procHash != StateProcessorRegister::GetProcessorHash())
        return ShowError("Incompatible Server Version",
                         "This version of Tevoran is not compatible with the selected server.");

    StopNarrationAndMemos();
    // A connected client is taken down fully before it is set up again, and one that is off goes
    // straight to Init. In any other state the join is given up and the code is not kept.
    if (m_client.GetState() == MultiplayerClient::Connected)
    {
        m_client.Disconnect();
        m_client.Deinit();
    }
    else if (m_client.GetState() != MultiplayerClient::Off)
        return;
    m_client.Init();
    m_client.Connect(room, "");
}

void DDEHandler::StopNarrationAndMemos()
{
    if (m_narration.IsReplaying())
        m_narration.StopPlaying();
    if (m_narration.IsRecording())
        m_narration.StopRecording();
    if (m_recorder.GetIsRecording())
        m_recorder.StopRecording();
}
