#pragma once

#include "network/packetmanager.h"
#include "network/socket.h"

#include <list>
#include <optional>
#include <thread>

/// Byte streams, served by one worker: either one connection to a server, which is made again whenever it is lost, or
/// every connection that a listening port accepts.
///
/// What is sent waits for a connection and then goes to each one there is. A connection that ends takes its unsent
/// bytes with it, so the next one never begins in the middle of a message. What is received comes in order, in chunks
/// of at most 1,400 bytes that name their peer.
class TCPPacketManager : public PacketManager
{
public:
    /// For `Listen`.
    explicit TCPPacketManager(uint16_t port) : TCPPacketManager(port, 0) {}
    /// For `Connect`, from a local port of this range.
    TCPPacketManager(uint16_t firstPort, uint16_t lastPort) : m_firstPort(firstPort), m_lastPort(lastPort) {}
    ~TCPPacketManager() override;

    /// Makes a closed manager usable again.
    void ResetBuffer() { m_stop = false; }

    bool Listen();
    /// Replaces any earlier connection. False if the server refuses or does not answer within a second.
    bool Connect(uint32_t address, uint16_t port);
    void Close() override;

    /// The listening port.
    uint16_t GetPort() const { return m_listener.GetPort(); }

    /// From now on, connections from other addresses are closed at once; with address 0, all are.
    void AcceptOnlyFrom(uint32_t address) { m_allowedAddress = address; }
    /// Ends the present connections, for example because their bytes have stopped making sense.
    void DropConnections();

    /// Set it while queueing the chunks of one message, so that no keep-alive falls between them.
    void SetKeepAliveSuspended(bool suspended) { m_keepAliveSuspended = suspended; }
    using PacketManager::ClearSendQueue;

private:
    using Clock = std::chrono::steady_clock;

    struct Connection
    {
        TCPSocket socket;
        Platform::Endpoint peer;
        std::deque<Network::Packet> outbox;
        size_t sentOfFront = 0;
        uint32_t latestMessageBegun = 0; ///< The last one of which anything was sent.
        bool hasReceived = false;
    };

    static constexpr int64_t k_anyAddress = -1;

    void StopWorker();
    void WorkerLoop();
    void WaitForWork();
    void AcceptPending();
    bool ConnectToServer();
    void KeepAlive();
    void HandOutSendQueue();
    void ReportPacketsInHand();

    /// These return false when the connection has ended.
    bool ReceiveAvailable(Connection& connection);
    static bool SendOutbox(Connection& connection);

    const uint16_t m_firstPort;
    const uint16_t m_lastPort;
    std::atomic<int64_t> m_allowedAddress = k_anyAddress;
    std::atomic<bool> m_dropRequested = false;
    std::atomic<bool> m_keepAliveSuspended = false;
    std::thread m_worker;

    // The worker's own while it runs.
    TCPSocket m_listener;
    std::optional<Platform::Endpoint> m_server;
    std::list<Connection> m_connections;
    Clock::time_point m_lastActivity;
};
