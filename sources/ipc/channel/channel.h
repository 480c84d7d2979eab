#pragma once

#include "platform/randomaccessfile.h"

#include <nng/nng.h>

#include <memory>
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
    enum class Delivery
    {
        Sent,
        SenderGone,
        Failed
    };

    Channel();
    /// Returns within a few seconds, even when the library cannot finish closing the socket.
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool IsOpen() const { return nng_socket_id(m_socket) > 0; }
    /// Without it a receive could wait for ever, and nothing could stop the thread that waits.
    bool HasReceiveTimeout() const { return m_hasReceiveTimeout; }
    /// False if another instance is listening, which it leaves undisturbed.
    bool Listen();
    bool Dial();

    /// To the peer, waiting a second at most for it to take the message.
    bool Send(std::string_view message);
    /// Nothing after 100 ms.
    std::optional<std::string> Receive();
    /// To whoever sent the last message received, while it is connected, and to nobody else.
    Delivery Answer(std::string_view message);

    /// Rises whenever a peer goes away.
    int GetDepartureCount() const;

private:
    struct Peers;

    nng_socket m_socket = NNG_SOCKET_INITIALIZER;
    nng_pipe m_sender = NNG_PIPE_INITIALIZER;
    bool m_hasReceiveTimeout = false;
    /// Shared with the library's notifications, which may come for as long as the socket is closing.
    std::shared_ptr<Peers> m_peers;
    /// Released only after the socket has closed.
    std::unique_ptr<Platform::FileLock> m_addressLock;
};
} // namespace IPC
