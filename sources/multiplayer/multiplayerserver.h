#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Multiplayer
{
class ServerSession;
}

/// Hosts a session on a thread of its own, for up to 31 clients. `Run` and `Stop` are for one thread at a time; the
/// rest is thread-safe.
class MultiplayerServer
{
public:
    struct ClientInfo
    {
        uint32_t ip = 0;
        int port = 0;
        int loss = 0; ///< In percent.
        std::string name;
    };

    MultiplayerServer();
    ~MultiplayerServer();

    /// Runs under the name of the user's account.
    void Run();
    /// Does nothing to a running server. If the UDP port (the setting "serverUDP") cannot be bound, that is logged and
    /// the server stays stopped.
    void Run(const std::string& name);
    /// Clients are not told; they notice the silence.
    void Stop();
    bool IsRunning() const { return !m_stop; }

    std::string GetServerName() const;
    /// The code is published to anyone who asks, and checked only by clients.
    std::string GetAccessCode() const;
    void SetAccessCode(const std::string& code);

    /// Whether the number of users is reported to the back-end every ten seconds.
    void SetUpdateSecretary(bool enabled) { m_updateSecretary = enabled; }

    /// Refills and returns one list that all servers share; for one calling thread only.
    std::vector<ClientInfo>& GetClientInfo();

private:
    void ServerLoop();

    std::unique_ptr<Multiplayer::ServerSession> m_session;
    std::atomic<bool> m_updateSecretary = false;

    std::atomic<bool> m_stop = true;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    std::thread m_thread;
};
