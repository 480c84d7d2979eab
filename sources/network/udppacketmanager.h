#pragma once

#include "network/packetmanager.h"
#include "network/socket.h"

#include <thread>

/// Whole datagrams over one socket, with one worker for each direction.
class UDPPacketManager : public PacketManager
{
public:
    /// With port 0, or one that cannot be bound, the system picks a port at the first send.
    explicit UDPPacketManager(uint16_t port);
    ~UDPPacketManager() override;

    void Start();
    void Close() override;

    bool IsOpen() const { return m_socket.IsOpen(); }
    uint16_t GetPort() const { return m_socket.GetPort(); }

private:
    void StopWorkers();
    void ReceiveLoop();
    void SendLoop();
    void SendDatagram(const Network::Packet& packet);

    UDPSocket m_socket;
    Platform::SocketWaiter m_receiveWakeup;
    std::thread m_receiveWorker;
    std::thread m_sendWorker;
};
