#include "ipc/channel/channel.h"

#include "platform/runtimefolder.h"

#include <nng/protocol/pair0/pair.h>

namespace IPC
{
namespace
{
constexpr nng_duration k_receiveMilliseconds = 100;
constexpr nng_duration k_sendMilliseconds = 1000;
constexpr size_t k_maxMessageBytes = 1 << 20;
constexpr int k_ownerOnly = 0600;
fs::path GetSocketPath()
{
    const fs::path folder = Platform::GetRuntimeFolder();
    return folder.empty() ? fs::path() : folder / "Tevoran";
}
} // namespace

std::string GetAddress()
{
    const fs::path socket = GetSocketPath();
    return socket.empty() ? "" : "ipc://" + socket.string();
}

Channel::Channel()
{
    if (nng_pair0_open(&m_socket) != 0)
        return;
    m_hasReceiveTimeout = nng_socket_set_ms(m_socket, NNG_OPT_RECVTIMEO, k_receiveMilliseconds) == 0;
    nng_socket_set_ms(m_socket, NNG_OPT_SENDTIMEO, k_sendMilliseconds);
    nng_socket_set_size(m_socket, NNG_OPT_RECVMAXSZ, k_maxMessageBytes);
    nng_pipe_notify(
        m_socket, NNG_PIPE_EV_REM_POST,
        [](nng_pipe, nng_pipe_ev, void* self) { ++static_cast<Channel*>(self)->m_departures; }, this);
}

Channel::~Channel()
{
    if (IsOpen())
        nng_close(m_socket);
}

/// Only the holder of the lock beside the socket touches it. Finding the address in use, the transport would probe it
/// with a bare connection, and the listener that holds it would stop accepting senders, even one that is connecting.
bool Channel::Listen()
{
    const fs::path socket = GetSocketPath();
    if (socket.empty() || !m_addressLock.emplace(socket.string() + ".lock").IsHeld())
        return false;
    nng_listener listener;
    return nng_listener_create(&listener, m_socket, GetAddress().c_str()) == 0 &&
           nng_listener_set_int(listener, NNG_OPT_IPC_PERMISSIONS, k_ownerOnly) == 0 &&
           nng_listener_start(listener, 0) == 0;
}

bool Channel::Dial() { return nng_dial(m_socket, GetAddress().c_str(), nullptr, 0) == 0; }

bool Channel::Send(std::string_view message)
{
    return nng_send(m_socket, const_cast<char*>(message.data()), message.size(), 0) == 0;
}

std::optional<std::string> Channel::Receive()
{
    nng_msg* message = nullptr;
    if (nng_recvmsg(m_socket, &message, 0) != 0)
        return {};
    std::string bytes(static_cast<const char*>(nng_msg_body(message)), nng_msg_len(message));
    m_sender = nng_msg_get_pipe(message);
    nng_msg_free(message);
    return bytes;
}

bool Channel::IsSenderThere() const { return nng_socket_id(nng_pipe_socket(m_sender)) > 0; }
} // namespace IPC
