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
constexpr int k_ownerOnly = 0600;

/// Bounds on the messages of one connection that wait to be served; those on the connections are in `PeerBounds`.
constexpr size_t k_maxHeldMessages = 16;
constexpr size_t k_maxHeldBytes = k_maxCommandBytes;
/// Bounds on all the messages that wait, whoever sent them, so that senders that come and go cannot pile them up.
constexpr size_t k_maxWaitingMessages = 64;
constexpr size_t k_maxWaitingBytes = 4 * k_maxCommandBytes;
/// Replies that a peer leaves unread beyond what the system holds for it; one more closes the connection.
constexpr size_t k_maxUnreadBytes = k_maxReplyBytes;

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

bool Channel::Dial(std::chrono::milliseconds patience)
{
    m_wasTurnedAway = false;
    const fs::path path = GetSocketPath();
    Platform::NativeSocket socket;
    if (path.empty() || !socket.Create(Platform::NativeSocket::Kind::Local))
        return false;
    if (const Platform::SocketResult connected = socket.ConnectLocal(path.string(), patience); !connected)
    {
        m_wasTurnedAway = connected.status == Platform::SocketStatus::WouldBlock;
        return false;
    }
    m_maxIncomingBytes = k_maxReplyBytes;
    m_dialled = Admit(std::move(socket));
    // The instance greets once it comes to its socket, which may be after a long command.
    m_peers.at(m_dialled).admission.deadline = Clock::time_point::max();
    return true;
}

/// What it sent and was not taken yet is dropped with it: it would answer a command that was given up.
void Channel::HangUp()
{
    if (m_peers.erase(m_dialled) > 0)
        ++m_departures;
    if (const auto waiting = m_waiting.find(m_dialled); waiting != m_waiting.end())
    {
        m_waitingMessages -= waiting->second.messages.size();
        m_waitingBytes -= waiting->second.bytes;
        m_waiting.erase(waiting);
    }
}

/// A peer that does not take a whole message within the time is closed: what it has of the message is no message.
bool Channel::Send(std::string_view message, std::chrono::milliseconds timeout, std::chrono::milliseconds forRoom)
{
    if (!m_peers.contains(m_dialled) && (m_dialled == 0 || !Dial(forRoom)))
        return false;
    const PeerId id = m_dialled;
    Peer& peer = m_peers.at(id);
    peer.unsent += Pair::Frame(message);

    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;)
    {
        SendUnsent(peer);
        if (peer.hasHungUp)
        {
            Close(id);
            return false;
        }
        if (peer.unsent.empty())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
        {
            Close(id);
            return false;
        }
        const Platform::SocketWatch watch{&peer.socket, false, true};
        m_waiter.Wait({&watch, 1}, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}

std::optional<std::string> Channel::Receive()
{
    m_sender = 0;
    const Clock::time_point deadline = Clock::now() + k_receiveTimeout;
    for (;;)
    {
        KeepUp();
        if (!m_waiting.empty())
            return TakeNext();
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
    SendWhatIsUnsent();
    CloseSettledPeers();
}

Channel::Delivery Channel::Answer(std::string_view message)
{
    const auto found = m_peers.find(m_sender);
    if (found == m_peers.end() || found->second.hasHungUp)
        return Delivery::SenderGone;
    Peer& peer = found->second;
    peer.unsent += Pair::Frame(message);
    SendUnsent(peer);
    if (peer.hasHungUp)
        return Delivery::SenderGone;
    if (peer.unsent.size() > k_maxUnreadBytes)
    {
        Close(m_sender);
        return Delivery::Failed;
    }
    return Delivery::Sent;
}

bool Channel::IsGreeted() const
{
    const auto found = m_peers.find(m_dialled);
    return found != m_peers.end() && found->second.decoder.HasGreeted();
}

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
    SendUnsent(peer);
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

bool Channel::HasRoomToHold(PeerId id) const
{
    if (m_waitingMessages >= k_maxWaitingMessages || m_waitingBytes >= k_maxWaitingBytes)
        return false;
    const auto waiting = m_waiting.find(id);
    return waiting == m_waiting.end() ||
           (waiting->second.messages.size() < k_maxHeldMessages && waiting->second.bytes < k_maxHeldBytes);
}

/// Each pass begins with another peer, so that when room is short none of them is always the last to get it.
void Channel::ReadFromPeers()
{
    std::vector<PeerId> order;
    order.reserve(m_peers.size());
    for (const auto& entry : m_peers)
        order.push_back(entry.first);
    std::ranges::rotate(order, std::ranges::upper_bound(order, m_readFirst));
    if (!order.empty())
        m_readFirst = order.front();

    for (const PeerId id : order)
    {
        const auto found = m_peers.find(id);
        if (found != m_peers.end() && !ReadFrom(id, found->second))
            Close(id);
    }
}

/// A peer that has not greeted yet is read as far as its greeting whatever waits, so that it is not taken for one
/// that never greets; that can complete no message. Otherwise nothing more is read while the messages of the last
/// read are still more than there is room for.
bool Channel::ReadFrom(PeerId id, Peer& peer)
{
    HoldDecoded(id, peer);
    std::array<uint8_t, k_readBytes> buffer;
    for (int read = 0; read < k_readsPerPass && !peer.isBroken; ++read)
    {
        const bool isGreeting = !peer.decoder.HasGreeted();
        if (!isGreeting && !MayRead(id, peer))
            break;
        const size_t size = isGreeting ? Pair::k_greeting.size() : buffer.size();
        const Platform::SocketResult received = peer.socket.Receive(std::span(buffer).first(size));
        if (received.status == Platform::SocketStatus::WouldBlock)
            break;
        if (!received || received.bytes == 0)
            return false;
        peer.isBroken = !peer.decoder.Feed(std::span(buffer).first(received.bytes));
        HoldDecoded(id, peer);
    }
    return true;
}

bool Channel::MayRead(PeerId id, const Peer& peer) const
{
    return !peer.isBroken && peer.decoder.GetMessages().empty() && HasRoomToHold(id);
}

void Channel::HoldDecoded(PeerId id, Peer& peer)
{
    for (std::deque<Pair::Message>& messages = peer.decoder.GetMessages(); !messages.empty() && HasRoomToHold(id);
         messages.pop_front())
    {
        Waiting& waiting = m_waiting[id];
        waiting.bytes += messages.front().bytes.size();
        m_waitingBytes += messages.front().bytes.size();
        ++m_waitingMessages;
        waiting.messages.push_back(std::move(messages.front()));
    }
}

void Channel::SendWhatIsUnsent()
{
    for (auto& entry : m_peers)
        SendUnsent(entry.second);
}

/// A peer that takes no more has what it was owed dropped; what it sent before it went is still read.
void Channel::SendUnsent(Peer& peer)
{
    if (peer.unsent.empty())
        return;
    const Platform::SocketResult sent = peer.socket.Send(AsBytes(peer.unsent));
    if (sent)
        peer.unsent.erase(0, sent.bytes);
    else if (sent.status != Platform::SocketStatus::WouldBlock)
    {
        peer.hasHungUp = true;
        peer.unsent.clear();
    }
}

bool Channel::IsOwed(PeerId id, const Peer& peer) const
{
    return !peer.hasHungUp &&
           (id == m_sender || m_waiting.contains(id) || !peer.decoder.GetMessages().empty() || !peer.unsent.empty());
}

/// Closes the peers that never greeted in time, and those that broke the protocol once they have the replies to what
/// they sent before.
void Channel::CloseSettledPeers()
{
    const Clock::time_point now = Clock::now();
    std::vector<PeerId> settled;
    for (const auto& [id, peer] : m_peers)
    {
        if ((!peer.decoder.HasGreeted() && peer.admission.IsOverdue(now)) || (peer.isBroken && !IsOwed(id, peer)))
            settled.push_back(id);
    }
    for (const PeerId id : settled)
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

/// A peer whose messages may not be taken in yet is not read from; one that has gone still wakes the wait.
void Channel::WaitForTraffic(std::chrono::milliseconds timeout)
{
    std::vector<Platform::SocketWatch> watches;
    watches.reserve(m_peers.size() + 1);
    if (m_listener.Valid())
        watches.push_back({&m_listener});
    for (const auto& [id, peer] : m_peers)
    {
        const bool mayRead = !peer.isBroken && (!peer.decoder.HasGreeted() || MayRead(id, peer));
        watches.push_back({&peer.socket, mayRead, !peer.unsent.empty()});
    }
    m_waiter.Wait(watches, timeout);
}

/// From the connection after the one taken from last, so that every sender has its turn.
std::string Channel::TakeNext()
{
    auto next = m_waiting.upper_bound(m_lastTaken);
    if (next == m_waiting.end())
        next = m_waiting.begin();
    Waiting& waiting = next->second;
    Pair::Message message = std::move(waiting.messages.front());
    waiting.messages.pop_front();
    waiting.bytes -= message.bytes.size();
    m_waitingBytes -= message.bytes.size();
    --m_waitingMessages;
    m_sender = m_lastTaken = next->first;
    if (waiting.messages.empty())
        m_waiting.erase(next);
    m_wasTooLong = message.isTooLong;
    return std::move(message.bytes);
}
} // namespace IPC
