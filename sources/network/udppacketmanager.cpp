/*
 * Moves whole datagrams through one socket with a thread for each direction; they meet the owner
 * in the base class's two queues. The receive worker reads until nothing is waiting and then
 * sleeps on m_receiveWakeup. The send worker takes the queue in batches and sleeps on
 * m_sendWakeup. Close joins both before it closes the socket they share.
 */
#include "network/udppacketmanager.h"

#include "zrframework/zrlog.h"

#include <system_error>
#include <vector>

using Platform::SocketStatus;

namespace
{
constexpr size_t k_receiveBufferBytes = 32768;
}

UDPPacketManager::UDPPacketManager(uint16_t port) : m_socket(port) {}

UDPPacketManager::~UDPPacketManager()
{
    Print(LogInfo, "UDPPacketManager. Waiting for workers to finish");
    UDPPacketManager::Close();
    Print(LogInfo, "UDPPacketManager. Done, all workers are deleted");
}

void UDPPacketManager::Start()
{
    // A second call while the workers exist does nothing; assigning to a joinable thread would end
    // the program.
    if (m_sendWorker.joinable())
        return;

    m_stop = false;
    try
    {
        m_receiveWorker = std::thread(&UDPPacketManager::ReceiveLoop, this);
        m_sendWorker = std::thread(&UDPPacketManager::SendLoop, this);
    }
    catch (const std::system_error&)
    {
        // Neither runs without the other, and none may be left running unowned.
        StopWorkers();
        throw;
    }
}

void UDPPacketManager::StopWorkers()
{
    RequestStop();
    // RequestStop wakes only the send side, and the join below would hang on a receive worker left
    // asleep.
    m_receiveWakeup.Wake();
    for (std::thread* worker : {&m_sendWorker, &m_receiveWorker})
        if (worker->joinable())
            worker->join();
}

void UDPPacketManager::Close()
{
    StopWorkers();
    m_socket.Close();
}

void UDPPacketManager::ReceiveLoop()
{
    std::vector<uint8_t> buffer(k_receiveBufferBytes);
    const Platform::SocketWatch readable[] = {{.socket = &m_socket.GetHandle()}};
    while (!m_stop && m_socket.GetHandle().Valid())
    {
        Platform::Endpoint from;
        // Reads even when the receive queue is full. The datagram is then dropped below, so it
        // does not keep the socket readable.
        const Platform::SocketResult result = m_socket.ReceiveFrom(buffer, from);
        if (result.status == SocketStatus::WouldBlock)
            m_receiveWakeup.Wait(readable);
        else if (!result)
            QZWARNING("recvfrom");
        else if (result.bytes > 0 && GetReceivedCount() < k_maxReceivedPackets)
        {
            Network::Packet packet(buffer.data(), static_cast<uint16_t>(result.bytes));
            packet.SetAddress(from.port, from.address);
            PushReceived(std::move(packet));
        }
    }
}

void UDPPacketManager::SendLoop()
{
    while (!m_stop)
    {
        const std::deque<Network::Packet> batch = TakeSendQueue();
        // An empty batch sleeps here, skips the loop below and comes round again to take what was
        // queued.
        if (batch.empty())
            m_sendWakeup.Wait({});

        for (auto packet = batch.begin(); packet != batch.end() && !m_stop; ++packet)
            SendDatagram(*packet);
        // A batch counts as unsent until its end: after 7 of 10 datagrams the total still includes
        // all 10. A stop in mid-batch drops the rest.
        SetPacketsInHand(0, 0);
    }
}

void UDPPacketManager::SendDatagram(const Network::Packet& packet)
{
    if (packet.broadcast)
        m_socket.SetBroadcast(true);

    const Platform::SocketWatch writable[] = {{.socket = &m_socket.GetHandle(), .read = false, .write = true}};
    const auto send = [&] { return m_socket.SendTo(packet.GetBytes(), {packet.address, packet.port}).status; };
    SocketStatus status = send();
    // Offers the same datagram again until the system takes it, an error occurs or a stop is
    // requested. A wake-up from Send merely causes an earlier retry, and its packet is found when
    // SendLoop next takes the queue.
    for (; status == SocketStatus::WouldBlock && !m_stop; status = send())
        m_sendWakeup.Wait(writable);
    if (status != SocketStatus::Ok && status != SocketStatus::WouldBlock)
        QZWARNING("sendto");

    if (packet.broadcast)
        m_socket.SetBroadcast(false);
}
