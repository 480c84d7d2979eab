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

/// Where the user's instance listens; empty if there is no folder that is the user's alone.
std::string GetAddress();

/// One end of the link between an instance and the programs that command it: a local socket that speaks the pair
/// protocol (`pairprotocol.h`). The listening end serves any number of senders at once, each within bounds: what one
/// of them does, or fails to do, never holds up another. Nothing in it waits for long. For one thread at a time.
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
    /// Tries once.
    bool Dial();

    /// To the instance dialled, waiting a second at most for it to take the message. Dials again once if it has gone.
    bool Send(std::string_view message);
    /// The oldest message that has arrived from any peer, or nothing after 100 ms.
    std::optional<std::string> Receive();
    /// Takes in what has come, without waiting: while the message received last is being served, new peers are
    /// greeted and the bytes of a command too long to take are passed over.
    void KeepUp();
    /// Whether the last message received was longer than the channel takes; it then comes empty.
    bool WasTooLong() const { return m_wasTooLong; }
    /// To whoever sent the last message received, while it is connected, and to nobody else; waits a second at most.
    Delivery Answer(std::string_view message);

    /// Rises whenever a peer goes away.
    int GetDepartureCount() const { return m_departures; }
    /// Whether the instance dialled closed the connection without greeting, as one with no room for another sender
    /// does: it read nothing of what was sent, which may therefore be sent again.
    bool WasTurnedAway() const { return m_wasTurnedAway; }

private:
    using PeerId = int;

    struct Peer
    {
        Platform::NativeSocket socket;
        Pair::Decoder decoder;
        /// No deadline for the instance that a sender dialled, which may be busy with a long command.
        Platform::PeerBounds::Admission admission;
        std::string unsent;
        /// What waits among the arrivals; while it is much, nothing more is read.
        size_t heldMessages = 0;
        size_t heldBytes = 0;
    };

    struct Arrival
    {
        PeerId from = 0;
        Pair::Message message;
    };

    PeerId Admit(Platform::NativeSocket socket);
    void AdmitNewPeers();
    bool HasRoomFor(int process) const;
    void ReadFromPeers();
    /// False once the peer has gone or broken the protocol.
    bool ReadFrom(PeerId id, Peer& peer);
    void CloseSilentPeers();
    void Close(PeerId id);
    void WaitForTraffic(std::chrono::milliseconds timeout);
    std::string TakeArrival();
    Delivery Deliver(PeerId id, std::string_view message);

    /// Released only after the socket has gone.
    std::unique_ptr<Platform::FileLock> m_addressLock;
    std::string m_listeningPath;
    Platform::NativeSocket m_listener;
    Platform::SocketWaiter m_waiter;
    size_t m_maxIncomingBytes = k_maxCommandBytes;

    std::map<PeerId, Peer> m_peers;
    PeerId m_nextPeer = 1;
    /// Of every peer, in the order they came; kept when their sender goes.
    std::deque<Arrival> m_arrivals;
    PeerId m_sender = 0;
    bool m_wasTooLong = false;
    PeerId m_dialled = 0;
    bool m_wasTurnedAway = false;
    int m_departures = 0;
};
} // namespace IPC
