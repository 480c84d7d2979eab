/*
 * Runs one worker thread that accepts, receives, keeps alive and sends for a list of stream
 * connections. Listen and Connect stop the previous worker, prepare the sockets and then start a
 * new one, so the connection data needs no lock: it is the worker's while that runs and the
 * owner's otherwise. Sent packets move from the shared queue into a copy in each connection's
 * outbox and from there to the socket. Received chunks go to the base class's queue.
 */
#include "network/tcppacketmanager.h"

#include "zrframework/zrlog.h"

#include <algorithm>
#include <array>
#include <vector>

using Platform::SocketStatus;
using namespace std::chrono_literals;

namespace
{
constexpr size_t k_chunkBytes = 1400;
constexpr size_t k_maxConnections = 8;
constexpr auto k_keepAliveInterval = 1000ms;
constexpr auto k_retryInterval = 100ms;
} // namespace

TCPPacketManager::~TCPPacketManager()
{
    Print(LogInfo, "TCPPacketManager. Waiting for workers to finish");
    // The worker must be joined before the members go, since destroying a thread that is still
    // joinable ends the program.
    TCPPacketManager::Close();
    Print(LogInfo, "TCPPacketManager. Done, all workers are deleted");
}

bool TCPPacketManager::Listen()
{
    StopWorker();
    if (!m_listener.Listen(m_firstPort))
        return false;

    // StopWorker has left this set, and the new worker would quit at once if it were cleared after
    // the start.
    m_stop = false;
    m_worker = std::thread(&TCPPacketManager::WorkerLoop, this);
    return true;
}

bool TCPPacketManager::Connect(uint32_t address, uint16_t port)
{
    StopWorker();
    m_server = {address, port};
    // The first attempt runs on the caller's thread so that its outcome can be returned; later
    // ones are made by the worker in KeepAlive.
    if (!ConnectToServer())
        return false;

    m_stop = false;
    m_worker = std::thread(&TCPPacketManager::WorkerLoop, this);
    return true;
}

void TCPPacketManager::Close()
{
    StopWorker();
    // StopWorker leaves the queue alone, so packets queued before Listen or Connect still go out;
    // only closing discards them.
    ClearSendQueue();
}

void TCPPacketManager::DropConnections()
{
    // Only a request, because the list belongs to the worker. The wake-up is needed since the
    // worker may be sleeping without a time limit.
    m_dropRequested = true;
    m_sendWakeup.Wake();
}

void TCPPacketManager::StopWorker()
{
    RequestStop();
    if (m_worker.joinable())
        m_worker.join();

    // Touched only after the join, when no other thread uses these members.
    m_connections.clear();
    m_listener.Close();
    m_server.reset();
    m_dropRequested = false;
    SetPacketsInHand(0, 0);
}

void TCPPacketManager::WorkerLoop()
{
    while (!m_stop)
    {
        // Reads and clears the flag in one step, so a request that arrives during the clearing is
        // kept for the next turn.
        if (m_dropRequested.exchange(false))
            m_connections.clear();
        AcceptPending();

        // Connections that have ended go first, or they would take new packets with them.
        m_connections.remove_if([this](Connection& connection) { return !ReceiveAvailable(connection); });
        KeepAlive();
        HandOutSendQueue();
        m_connections.remove_if([](Connection& connection) { return !SendOutbox(connection); });
        ReportPacketsInHand();
        WaitForWork();
    }
}

void TCPPacketManager::WaitForWork()
{
    // With a full receive queue, reading is not watched: unread bytes would end every wait at once
    // and the loop would spin.
    const bool hasRoom = GetReceivedCount() < k_maxReceivedPackets;

    std::vector<Platform::SocketWatch> watches{{.socket = &m_listener.GetHandle()}};
    for (const Connection& connection : m_connections)
        if (hasRoom || !connection.outbox.empty())
            watches.push_back({&connection.socket.GetHandle(), hasRoom, !connection.outbox.empty()});

    // A client must look at the clock for keep-alives and reconnecting, and popping a received
    // packet wakes nobody, so both cases look again every 100 ms. Otherwise a socket or a wake-up
    // ends the sleep.
    if (m_server || !hasRoom)
        m_sendWakeup.Wait(watches, k_retryInterval);
    else
        m_sendWakeup.Wait(watches);
}

void TCPPacketManager::AcceptPending()
{
    // Each round starts with a fresh Connection, since the last one was either moved into the list
    // or refused.
    for (Connection connection; m_listener.AcceptPending(connection.socket, connection.peer); connection = {})
    {
        // The 64-bit type keeps -1, for any address, apart from every 32-bit address.
        const int64_t allowed = m_allowedAddress;
        if (allowed != k_anyAddress && allowed != connection.peer.address)
            continue;

        // A ninth connection pushes out the oldest, so a newcomer is not locked out by old ones.
        if (m_connections.size() == k_maxConnections)
            m_connections.pop_front();
        m_connections.push_back(std::move(connection));
    }
}

bool TCPPacketManager::ConnectToServer()
{
    Connection connection;
    connection.peer = *m_server;
    const bool connected = connection.socket.Connect(*m_server, m_firstPort, m_lastPort);
    if (connected)
        m_connections.push_back(std::move(connection));
    // Set after a failure too, so that KeepAlive lets more than a second pass before it blocks the
    // worker with another attempt.
    m_lastActivity = Clock::now();
    return connected;
}

void TCPPacketManager::KeepAlive()
{
    if (!m_server || Clock::now() - m_lastActivity <= k_keepAliveInterval)
        return;

    if (m_connections.empty())
    {
        ConnectToServer();
        return;
    }

    // In this order: whatever was queued before a suspension ended is counted.
    if (m_keepAliveSuspended || GetUnsentCount() != 0)
        return;

    constexpr uint64_t emptyMessage = 0;
    // Goes past the shared queue straight into the outbox. The count above was zero, so these
    // eight zero bytes cannot land inside a message that is partly sent.
    m_connections.front().outbox.emplace_back(&emptyMessage, sizeof emptyMessage);
    m_lastActivity = Clock::now();
}

void TCPPacketManager::HandOutSendQueue()
{
    // Without a connection the packets stay in the shared queue and wait for the next one.
    if (m_connections.empty())
        return;

    const std::deque<Network::Packet> packets = TakeSendQueue();
    const bool hasLatest = std::ranges::any_of(packets, &Network::Packet::latestMessage);
    for (Connection& connection : m_connections)
    {
        if (hasLatest)
            std::erase_if(connection.outbox, [&](const Network::Packet& queued) {
                // Example: the outbox holds chunks of messages 4 and 5, and 4 has begun when 6
                // arrives. The chunks of 5 go, while those of 4 stay, because the peer already has
                // part of that message.
                return queued.latestMessage != 0 && queued.latestMessage != connection.latestMessageBegun;
            });
        connection.outbox.insert(connection.outbox.end(), packets.begin(), packets.end());
    }
    if (hasLatest)
        ReportPacketsInHand();
}

void TCPPacketManager::ReportPacketsInHand()
{
    size_t count = 0, bytes = 0;
    // A packet waiting in three outboxes counts three times, and one that is partly sent counts
    // with its full length.
    for (const Connection& connection : m_connections)
        for (const Network::Packet& packet : connection.outbox)
            ++count, bytes += packet.length;
    SetPacketsInHand(count, bytes);
}

bool TCPPacketManager::ReceiveAvailable(Connection& connection)
{
    // Bounded, so that a peer that never pauses cannot starve the others or the sending.
    constexpr int maxChunksPerTurn = 1024;

    std::array<uint8_t, k_chunkBytes> buffer;
    for (int i = 0; i < maxChunksPerTurn && GetReceivedCount() < k_maxReceivedPackets; ++i)
    {
        const Platform::SocketResult result = connection.socket.Receive(buffer);
        // No bytes with WouldBlock means nothing has arrived yet. No bytes with any other status,
        // success included, means that the stream has ended.
        if (result.bytes == 0)
            return result.status == SocketStatus::WouldBlock;

        Network::Packet chunk(buffer.data(), static_cast<uint16_t>(result.bytes));
        chunk.SetAddress(connection.peer.port, connection.peer.address);
        // The exchange returns the old flag, so only the first chunk of each connection is marked.
        chunk.startsStream = !std::exchange(connection.hasReceived, true);
        PushReceived(std::move(chunk));
        m_lastActivity = Clock::now();
    }
    return true;
}

bool TCPPacketManager::SendOutbox(Connection& connection)
{
    while (!connection.outbox.empty())
    {
        const std::span<const uint8_t> rest = connection.outbox.front().GetBytes().subspan(connection.sentOfFront);
        const Platform::SocketResult result = connection.socket.Send(rest);
        if (!result)
            return result.status == SocketStatus::WouldBlock;

        // The system may take only a part: of a 1,400-byte front it takes 600, the offset becomes
        // 600 and the next round offers the other 800. Once those are taken, the packet is popped
        // and the offset returns to 0.
        connection.sentOfFront += result.bytes;
        connection.latestMessageBegun = connection.outbox.front().latestMessage;
        if (result.bytes == rest.size())
        {
            connection.outbox.pop_front();
            connection.sentOfFront = 0;
        }
    }
    return true;
}
