#include "ipc/channel/channel.h"

#include "platform/runtimefolder.h"

#include <nng/protocol/pair0/pair.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace IPC
{
namespace
{
constexpr nng_duration k_receiveMilliseconds = 100;
constexpr auto k_sendTimeout = std::chrono::seconds(1);
constexpr auto k_sendRetry = std::chrono::milliseconds(1);
constexpr auto k_closeTimeout = std::chrono::seconds(3);
constexpr size_t k_maxMessageBytes = 1 << 20;
constexpr int k_ownerOnly = 0600;

fs::path GetSocketPath()
{
    const fs::path folder = Platform::GetRuntimeFolder();
    return folder.empty() ? fs::path() : folder / "Tevoran";
}
} // namespace

/// The peers that are connected, by pipe, as the library announces them.
struct Channel::Peers
{
    static void Follow(nng_pipe pipe, nng_pipe_ev event, void* self)
    {
        Peers& peers = *static_cast<Peers*>(self);
        const std::lock_guard lock(peers.mutex);
        if (event == NNG_PIPE_EV_ADD_PRE)
            peers.connected.insert(nng_pipe_id(pipe));
        else if (peers.connected.erase(nng_pipe_id(pipe)) > 0)
            ++peers.departures;
    }

    /// Held while a message is handed to a peer, so that the peer cannot be replaced meanwhile: the socket takes a new
    /// peer only after the old one's departure has been announced.
    std::mutex mutex;
    std::unordered_set<int> connected;
    std::atomic<int> departures = 0;
};

std::string GetAddress()
{
    const fs::path socket = GetSocketPath();
    return socket.empty() ? "" : "ipc://" + socket.string();
}

Channel::Channel() : m_peers(std::make_shared<Peers>())
{
    if (nng_pair0_open(&m_socket) != 0)
        return;
    m_hasReceiveTimeout = nng_socket_set_ms(m_socket, NNG_OPT_RECVTIMEO, k_receiveMilliseconds) == 0;
    nng_socket_set_ms(m_socket, NNG_OPT_SENDTIMEO, std::chrono::milliseconds(k_sendTimeout).count());
    nng_socket_set_size(m_socket, NNG_OPT_RECVMAXSZ, k_maxMessageBytes);
    for (const nng_pipe_ev event : {NNG_PIPE_EV_ADD_PRE, NNG_PIPE_EV_REM_POST})
        nng_pipe_notify(m_socket, event, &Peers::Follow, m_peers.get());
}

/// The library can wait for ever to close a socket whose peers came and went quickly, so the socket is closed on a
/// thread of its own, which is left to finish alone when it takes too long.
Channel::~Channel()
{
    if (!IsOpen())
        return;
    std::packaged_task<void()> close([socket = m_socket, peers = m_peers, lock = std::move(m_addressLock)]() mutable {
        nng_close(socket);
        lock.reset();
    });
    std::future<void> closed = close.get_future();
    std::thread closer(std::move(close));
    if (closed.wait_for(k_closeTimeout) == std::future_status::ready)
        closer.join();
    else
        closer.detach();
}

/// Only the holder of the lock beside the socket touches it. Finding the address in use, the transport would probe it
/// with a bare connection, and the listener that holds it would stop accepting senders, even one that is connecting.
bool Channel::Listen()
{
    const fs::path socket = GetSocketPath();
    if (socket.empty())
        return false;
    m_addressLock = std::make_unique<Platform::FileLock>(socket.string() + ".lock");
    if (!m_addressLock->IsHeld())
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

/// Never queued in the socket: a message that waits there goes to whichever peer comes next.
Channel::Delivery Channel::Answer(std::string_view message)
{
    const auto deadline = std::chrono::steady_clock::now() + k_sendTimeout;
    for (;;)
    {
        {
            const std::lock_guard lock(m_peers->mutex);
            if (!m_peers->connected.contains(nng_pipe_id(m_sender)))
                return Delivery::SenderGone;
            const int result = nng_send(m_socket, const_cast<char*>(message.data()), message.size(), NNG_FLAG_NONBLOCK);
            if (result == 0)
                return Delivery::Sent;
            if (result != NNG_EAGAIN)
                return Delivery::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Delivery::Failed;
        std::this_thread::sleep_for(k_sendRetry);
    }
}

int Channel::GetDepartureCount() const { return m_peers->departures; }
} // namespace IPC
