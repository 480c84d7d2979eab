#include "ipc/channel/channel.h"

#include "platform/runtimefolder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace IPC
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto k_receiveTimeout = std::chrono::milliseconds(100);
constexpr auto k_sendTimeout = std::chrono::seconds(1);
/// A reply may echo a whole command, its zero bytes doubled.
constexpr size_t k_maxReplyBytes = 4 * k_maxCommandBytes;
constexpr int k_ownerOnly = 0600;

/// Bounds on the messages of one peer that wait to be served; those on its connections are in `PeerBounds`.
constexpr size_t k_maxHeldMessages = 16;
constexpr size_t k_maxHeldBytes = k_maxCommandBytes;

constexpr size_t k_readBytes = 64 << 10;
/// So that a peer that writes without end cannot keep the channel reading it alone.
constexpr int k_readsPerPass = 16;

fs::path GetSocketPath()
{
    const fs::path folder = Platform::GetRuntimeFolder();
    return folder.empty() ? fs::path() : folder / "Tevoran";
}

std::span<const uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
} // namespace

std::string GetAddress()
{
    const fs::path socket = GetSocketPath();
    return socket.empty() ? "" : "ipc://" + socket.string();
}

Channel::Channel() = default;

Channel::~Channel()
{
    m_peers.clear();
    if (!m_listeningPath.empty())
    {
        m_listener = {};
        boost::system::error_code error;
        fs::remove(m_listeningPath, error);
    }
    m_addressLock.reset();
}

/// Only the holder of the lock beside the socket touches it, and it replaces whatever socket an instance that ended
/// left there.
bool Channel::Listen()
{
    const fs::path socket = GetSocketPath();
    if (socket.empty())
        return false;
    m_addressLock = std::make_unique<Platform::FileLock>(socket.string() + ".lock");
    if (!m_addressLock->IsHeld())
        return false;
    if (!m_listener.Create(Platform::NativeSocket::Kind::Local) ||
        !m_listener.BindLocal(socket.string(), k_ownerOnly) || !m_listener.Listen())
    {
        m_listener = {};
        m_addressLock.reset();
        return false;
    }
    m_listeningPath = socket.string();
    m_maxIncomingBytes = k_maxCommandBytes;
    return true;
}

bool Channel::Dial()
{
    m_wasTurnedAway = false;
    const fs::path path = GetSocketPath();
    Platform::NativeSocket socket;
    if (path.empty() || !socket.Create(Platform::NativeSocket::Kind::Local) || !socket.ConnectLocal(path.string()))
        return false;
    m_maxIncomingBytes = k_maxReplyBytes;
    m_dialled = Admit(std::move(socket));
    // The instance greets once it comes to its socket, which may be after a long command.
    m_peers.at(m_dialled).admission.deadline = Clock::time_point::max();
    return true;
}

bool Channel::Send(std::string_view message)
{
    if (!m_peers.contains(m_dialled) && (m_dialled == 0 || !Dial()))
        return false;
    return Deliver(m_dialled, message) == Delivery::Sent;
}

std::optional<std::string> Channel::Receive()
{
    const Clock::time_point deadline = Clock::now() + k_receiveTimeout;
    for (;;)
    {
        KeepUp();
        if (!m_arrivals.empty())
            return TakeArrival();
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        WaitForTraffic(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}

void Channel::KeepUp()
{
    AdmitNewPeers();
    ReadFromPeers();
    CloseSilentPeers();
}

Channel::Delivery Channel::Answer(std::string_view message) { return Deliver(m_sender, message); }

/// Greets the peer at once: a new socket always has room for that.
Channel::PeerId Channel::Admit(Platform::NativeSocket socket)
{
    const PeerId id = m_nextPeer++;
    const Platform::PeerBounds::Admission admission = Platform::PeerBounds::Admit(socket);
    Peer& peer = m_peers
                     .try_emplace(id, Peer{.socket = std::move(socket),
                                           .decoder = Pair::Decoder(m_maxIncomingBytes),
                                           .admission = admission})
                     .first->second;
    peer.unsent = Pair::k_greeting;
    if (const Platform::SocketResult sent = peer.socket.Send(AsBytes(peer.unsent)))
        peer.unsent.erase(0, sent.bytes);
    return id;
}

/// A connection beyond the bounds is closed at once, so that it holds nothing while its sender tries again. Peers
/// that have gone unseen are looked for first, so that they count no more.
void Channel::AdmitNewPeers()
{
    if (!m_listener.Valid())
        return;
    Platform::PeerBounds::AcceptSome(m_listener, [this](Platform::NativeSocket socket) {
        const int process = socket.GetPeerProcess();
        if (!HasRoomFor(process))
            ReadFromPeers();
        if (HasRoomFor(process))
            Admit(std::move(socket));
    });
}

bool Channel::HasRoomFor(int process) const
{
    return Platform::PeerBounds::HasRoomFor(m_peers, process,
                                            [](const auto& entry) { return entry.second.admission.process; });
}

void Channel::ReadFromPeers()
{
    std::vector<PeerId> gone;
    for (auto& [id, peer] : m_peers)
    {
        if (!ReadFrom(id, peer))
            gone.push_back(id);
    }
    for (const PeerId id : gone)
        Close(id);
}

/// The messages that came before a breach of the protocol are still served.
bool Channel::ReadFrom(PeerId id, Peer& peer)
{
    std::array<uint8_t, k_readBytes> buffer;
    bool isOpen = true;
    for (int read = 0;
         isOpen && read < k_readsPerPass && peer.heldMessages < k_maxHeldMessages && peer.heldBytes < k_maxHeldBytes;
         ++read)
    {
        const Platform::SocketResult received = peer.socket.Receive(buffer);
        if (received.status == Platform::SocketStatus::WouldBlock)
            break;
        isOpen = received && received.bytes > 0 && peer.decoder.Feed(std::span(buffer).first(received.bytes));
        for (std::deque<Pair::Message>& messages = peer.decoder.GetMessages(); !messages.empty(); messages.pop_front())
        {
            ++peer.heldMessages;
            peer.heldBytes += messages.front().bytes.size();
            m_arrivals.push_back({id, std::move(messages.front())});
        }
    }
    return isOpen;
}

void Channel::CloseSilentPeers()
{
    const Clock::time_point now = Clock::now();
    std::vector<PeerId> silent;
    for (const auto& [id, peer] : m_peers)
    {
        if (!peer.decoder.HasGreeted() && peer.admission.IsOverdue(now))
            silent.push_back(id);
    }
    for (const PeerId id : silent)
        Close(id);
}

/// A greeting that has come but was not read yet still counts.
void Channel::Close(PeerId id)
{
    const auto found = m_peers.find(id);
    if (found == m_peers.end())
        return;
    if (id == m_dialled)
    {
        ReadFrom(id, found->second);
        m_wasTurnedAway = !found->second.decoder.HasGreeted();
    }
    m_peers.erase(found);
    ++m_departures;
}

/// A peer that holds much is not read from until the listener has taken some of it.
void Channel::WaitForTraffic(std::chrono::milliseconds timeout)
{
    std::vector<Platform::SocketWatch> watches;
    watches.reserve(m_peers.size() + 1);
    if (m_listener.Valid())
        watches.push_back({&m_listener});
    for (const auto& [id, peer] : m_peers)
    {
        const bool hasRoom = peer.heldMessages < k_maxHeldMessages && peer.heldBytes < k_maxHeldBytes;
        watches.push_back({&peer.socket, hasRoom, !peer.unsent.empty()});
    }
    m_waiter.Wait(watches, timeout);
}

std::string Channel::TakeArrival()
{
    Arrival arrival = std::move(m_arrivals.front());
    m_arrivals.pop_front();
    if (const auto peer = m_peers.find(arrival.from); peer != m_peers.end())
    {
        --peer->second.heldMessages;
        peer->second.heldBytes -= arrival.message.bytes.size();
    }
    m_sender = arrival.from;
    m_wasTooLong = arrival.message.isTooLong;
    return std::move(arrival.message.bytes);
}

/// A peer that does not take a whole message within the time is closed: what it has of the message is no message.
Channel::Delivery Channel::Deliver(PeerId id, std::string_view message)
{
    const auto found = m_peers.find(id);
    if (found == m_peers.end())
        return Delivery::SenderGone;
    Peer& peer = found->second;
    peer.unsent += Pair::Frame(message);

    const Clock::time_point deadline = Clock::now() + k_sendTimeout;
    for (;;)
    {
        const Platform::SocketResult sent = peer.socket.Send(AsBytes(peer.unsent));
        if (sent)
            peer.unsent.erase(0, sent.bytes);
        else if (sent.status != Platform::SocketStatus::WouldBlock)
        {
            Close(id);
            return Delivery::SenderGone;
        }
        if (peer.unsent.empty())
            return Delivery::Sent;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
        {
            Close(id);
            return Delivery::Failed;
        }
        const Platform::SocketWatch watch{&peer.socket, false, true};
        m_waiter.Wait({&watch, 1}, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}
} // namespace IPC
