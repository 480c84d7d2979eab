#pragma once

#include "network/packet.h"
#include "platform/sockets.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

/// Two queues between an owner, who never waits for the network, and the workers that serve a socket.
///
/// The queue operations are thread-safe; starting and closing are for the owner's thread. Nothing throws.
class PacketManager
{
public:
    virtual ~PacketManager() = default;

    /// Returns when the system has taken everything that was sent, or when the manager is closed.
    virtual void WaitUntilSent();
    /// The oldest packet received; an empty one if there is none.
    virtual Network::Packet PopReceived();
    /// Queues the packet and returns 0.
    virtual int Send(Network::Packet packet);
    /// Queues the chunks of one message in place of what is unsent of the last one queued this way, so that a peer that
    /// reads slowly is never owed more than the newest and one that it has begun. Other packets keep their order.
    void SendLatest(std::vector<Network::Packet> chunks);
    /// Stops and joins the workers and closes the sockets.
    virtual void Close() = 0;
    virtual uint32_t GetReceivedCount();

    /// Packets that were sent and that the system has not taken yet.
    size_t GetUnsentCount();
    /// The bytes of those packets.
    size_t GetUnsentBytes();

protected:
    /// Bounds the memory that piles up behind an owner who is not looking.
    static constexpr uint32_t k_maxReceivedPackets = 1 << 16;

    void RequestStop();
    void ClearSendQueue();
    void PushReceived(Network::Packet packet);

    /// Empties the send queue. The packets count as unsent until `SetPacketsInHand` says otherwise.
    std::deque<Network::Packet> TakeSendQueue();
    void SetPacketsInHand(size_t count, size_t bytes);

    std::atomic<bool> m_stop = false;
    Platform::SocketWaiter m_sendWakeup;

private:
    std::mutex m_receiveLock;
    std::deque<Network::Packet> m_receiveQueue;

    std::mutex m_sendLock;
    std::deque<Network::Packet> m_sendQueue;
    uint32_t m_latestMessage = 0;
    size_t m_packetsInHand = 0;
    size_t m_bytesInHand = 0;
    std::condition_variable m_sendDrained;
};
