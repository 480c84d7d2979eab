#pragma once

#include "platform/randomaccessfile.h"

#include <nng/nng.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace IPC
{
/// Follows the last reply of every command.
inline constexpr std::string_view k_endMarker{"\t\0", 2};

/// Where the user's instance listens; empty if there is no folder that is the user's alone.
std::string GetAddress();

/// One end of the link between an instance and the program that commands it: an nng pair socket on which nothing waits
/// for long. For one thread at a time.
class Channel
{
public:
    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool IsOpen() const { return nng_socket_id(m_socket) > 0; }
    /// Without it a receive could wait for ever, and nothing could stop the thread that waits.
    bool HasReceiveTimeout() const { return m_hasReceiveTimeout; }
    /// False if another instance is listening, which it leaves undisturbed.
    bool Listen();
    bool Dial();

    bool Send(std::string_view message);
    /// Nothing after 100 ms.
    std::optional<std::string> Receive();

    /// Whether whoever sent the last message is still connected.
    bool IsSenderThere() const;
    /// Rises whenever a peer goes away.
    int GetDepartureCount() const { return m_departures; }

private:
    nng_socket m_socket = NNG_SOCKET_INITIALIZER;
    nng_pipe m_sender = NNG_PIPE_INITIALIZER;
    bool m_hasReceiveTimeout = false;
    std::atomic<int> m_departures = 0;
    /// Released only after the socket has closed.
    std::optional<Platform::FileLock> m_addressLock;
};
} // namespace IPC
