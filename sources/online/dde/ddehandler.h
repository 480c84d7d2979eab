#pragma once

#include <string>

class AudioRecorder;
class Core;
class CSharpCallback;
class MultiplayerClient;
class NarrationControls;

/// Carries out the launch links that reach the running instance (`DdeLink`): an access code joins that private
/// room, and a link into the data-sharing service goes to the host. The link and the pending launches are
/// process-wide. Frame thread.
class DDEHandler
{
public:
#ifndef SWIG
    /// Joins rooms with `client`; a room that is joined ends what `narration` and `recorder` record or play.
    DDEHandler(MultiplayerClient& client, NarrationControls& narration, AudioRecorder& recorder);
#else
    explicit DDEHandler(Core* core);
#endif

    /// Starts serving the links; a second instance of the user serves none. Always 0.
    static int Init();
    static void Free();

    void SetExhibraCheckEnabled(bool enabled) { m_exhibraCheckEnabled = enabled; }
    /// Not owned; given each data-sharing link.
    void SetExhibraLinkCallback(CSharpCallback* callback) { m_linkCallback = callback; }

    /// Each takes in what has arrived first, without waiting. A room is looked up while the frame waits.
    void CheckForExhibraLaunch();
    void CheckForPrivateServerLaunch();

private:
    void Join(const std::string& accessCode);
    /// A room that is joined ends a narration being played or recorded, and a voice memo.
    void StopNarrationAndMemos();

    MultiplayerClient& m_client;
    NarrationControls& m_narration;
    AudioRecorder& m_recorder;
    CSharpCallback* m_linkCallback = nullptr;
    bool m_exhibraCheckEnabled = false;
};
