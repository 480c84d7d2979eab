#pragma once

#include "ipc/channel/pairprotocol.h"
#include "platform/peerbounds.h"
#include "platform/randomaccessfile.h"
#include "platform/sockets.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace IPC
{
/// Follows the last reply of every command.
inline constexpr std::string_view k_endMarker{"\t\0", 2};
/// A longer command is passed over unread (`Channel::WasTooLong`).
inline constexpr size_t k_maxCommandBytes = 1 << 20;
/// A longer reply is passed over unread by the sender. A reply may echo a whole command, its zero bytes doubled.
inline constexpr size_t k_maxReplyBytes = 4 * k_maxCommandBytes;

/// Where the user's instance listens; empty if there is no folder that is the user's alone.
std::string GetAddress();

/// One end of the link between an instance and the programs that command it: a local socket that speaks the pair
/// protocol (`pairprotocol.h`). The listening end serves any number of senders at once, each within bounds: what one
/// of them does, or fails to do, never holds up another. Nothing in it waits for long. For one thread at a time.
///
/// What waits to be served is bounded per connection and in all, also once its senders have gone: while a bound is
/// reached nothing more is read, and what the senders write waits in the system until there is room. Messages are taken
/// in turn from each connection that has any waiting, and replies go out as fast as each peer reads them.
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
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    /// False if another instance is listening, which it leaves undisturbed, or if the socket cannot be made.
    bool Listen();
    /// Tries once, waiting as long as `patience` while the instance's queue of new connections is full; turned away
    /// (`WasTurnedAway`) if it stays so.
    bool Dial(std::chrono::milliseconds patience = {});
    /// Closes the connection to the instance dialled, so that nothing more of what it sends is taken.
    void HangUp();

    /// To the instance dialled, waiting `timeout` at most for it to take the message; an instance that holds as much
    /// as it takes reads more only as it serves. Dials again once if it has gone, waiting `forRoom` as `Dial` does.
    bool Send(std::string_view message, std::chrono::milliseconds timeout = std::chrono::seconds(1),
              std::chrono::milliseconds forRoom = {});
    /// The next message to serve, or nothing after 100 ms. Called again, it takes the last one as served.
    std::optional<std::string> Receive();
    /// Takes in what has come, without waiting: while the message received last is being served, new peers are
    /// greeted, replies go out and the bytes of a command too long to take are passed over.
    void KeepUp();
    /// Whether the last message received was longer than the channel takes; it then comes empty.
    bool WasTooLong() const { return m_wasTooLong; }
    /// To whoever sent the last message received, while it is connected, and to nobody else. Never waits: what the
    /// peer has not read yet goes out later. Failed when that passes what a peer may leave unread, which closes the
    /// connection.
    Delivery Answer(std::string_view message);

    /// The bytes of the messages that wait to be served.
    size_t GetWaitingBytes() const { return m_waitingBytes; }
    /// Rises whenever a peer goes away.
    int GetDepartureCount() const { return m_departures; }
    /// Whether the instance dialled closed the connection without greeting, as one with no room for another sender
    /// does, or the last dial found no room in its queue of new connections: it read nothing of what was sent, which
    /// may therefore be sent again.
    bool WasTurnedAway() const { return m_wasTurnedAway; }
    /// Whether the instance dialled has greeted on this connection, as it does once it comes to its socket.
    bool IsGreeted() const;

private:
    using PeerId = int;

    struct Peer
    {
        Platform::NativeSocket socket;
        Pair::Decoder decoder;
        /// No deadline for the instance that a sender dialled, which may be busy with a long command.
        Platform::PeerBounds::Admission admission;
        std::string unsent;
        /// It broke the protocol: nothing more is read, and the connection closes once it has what it is owed.
        bool isBroken = false;
        /// It takes no more replies; what it sent before is still read.
        bool hasHungUp = false;
    };

    /// The messages of one connection that wait to be served, oldest first; kept when their sender goes.
    struct Waiting
    {
        std::deque<Pair::Message> messages;
        size_t bytes = 0;
    };

    PeerId Admit(Platform::NativeSocket socket);
    void AdmitNewPeers();
    bool HasRoomFor(int process) const;
    /// Whether more messages of `id` may be taken in.
    bool HasRoomToHold(PeerId id) const;
    void ReadFromPeers();
    /// False once the peer has gone.
    bool ReadFrom(PeerId id, Peer& peer);
    bool MayRead(PeerId id, const Peer& peer) const;
    /// Moves the messages that the peer's decoder has made to those that wait, as far as there is room.
    void HoldDecoded(PeerId id, Peer& peer);
    void SendWhatIsUnsent();
    /// As much as the peer takes now.
    void SendUnsent(Peer& peer);
    bool IsOwed(PeerId id, const Peer& peer) const;
    void CloseSettledPeers();
    void Close(PeerId id);
    void WaitForTraffic(std::chrono::milliseconds timeout);
    std::string TakeNext();

    /// Released only after the socket has gone.
    std::unique_ptr<Platform::FileLock> m_addressLock;
    std::string m_listeningPath;
    Platform::NativeSocket m_listener;
    Platform::SocketWaiter m_waiter;
    size_t m_maxIncomingBytes = k_maxCommandBytes;

    std::map<PeerId, Peer> m_peers;
    PeerId m_nextPeer = 1;
    /// The peer read first in the last pass; the next pass begins after it.
    PeerId m_readFirst = 0;
    std::map<PeerId, Waiting> m_waiting;
    size_t m_waitingMessages = 0;
    size_t m_waitingBytes = 0;
    /// Whose message was taken last: the next one is taken from the connection after it.
    PeerId m_lastTaken = 0;
    /// 0 once its message has been served.
    PeerId m_sender = 0;
    bool m_wasTooLong = false;
    PeerId m_dialled = 0;
    bool m_wasTurnedAway = false;
    int m_departures = 0;
};
} // namespace IPC
