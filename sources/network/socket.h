#pragma once

#include "platform/sockets.h"

/// The sockets of the packet managers. They report their errors on standard output and never throw.
class Socket
{
public:
    virtual ~Socket() = default;

    virtual void Close();
    /// The local port; 0 if there is none.
    virtual uint16_t GetPort() const { return m_handle.GetLocalPort(); }
    /// Whether the socket is bound.
    virtual bool IsOpen() const { return GetPort() != 0; }

    const Platform::NativeSocket& GetHandle() const { return m_handle; }

protected:
    Socket() = default;
    Socket(Socket&&) = default;
    Socket& operator=(Socket&&) = default;

    /// Port 0 leaves the new socket unbound.
    bool Create(Platform::NativeSocket::Kind kind, uint16_t port);

    Platform::NativeSocket m_handle;
};

class UDPSocket : public Socket
{
public:
    /// With port 0 the system picks one at the first send.
    explicit UDPSocket(uint16_t port);

    void SetBroadcast(bool enabled);
    Platform::SocketResult ReceiveFrom(std::span<uint8_t> buffer, Platform::Endpoint& from);
    Platform::SocketResult SendTo(std::span<const uint8_t> bytes, Platform::Endpoint to);
};

/// A listener or one connection.
class TCPSocket : public Socket
{
public:
    bool Listen(uint16_t port);
    /// False when no connection is waiting.
    bool AcceptPending(TCPSocket& connection, Platform::Endpoint& from);

    /// Connects from the first usable local port of the range, which is tried once. Waits a second at most.
    bool Connect(Platform::Endpoint to, uint16_t firstPort, uint16_t lastPort);

    Platform::SocketResult Receive(std::span<uint8_t> buffer);
    Platform::SocketResult Send(std::span<const uint8_t> bytes) { return m_handle.Send(bytes); }
};
