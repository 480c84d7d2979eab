/*
 * Wraps a native socket handle for datagrams and streams, printing failures and handing the result
 * on to the caller. Create is the shared first step: it opens the handle, binds it if a port is
 * given, and leaves it empty on failure. The UDP constructor, Listen and Connect build on it,
 * while an accepted connection gets its handle from AcceptPending.
 */
#include "network/socket.h"

#include <algorithm>
#include <cstdio>

using Platform::SocketResult;
using Platform::SocketStatus;
using Kind = Platform::NativeSocket::Kind;

namespace
{
// The frame thread waits this long for a server whose firewall swallows the request.
constexpr std::chrono::milliseconds k_connectTimeout{1000};

SocketResult Report(SocketResult result, const char* message)
{
    // WouldBlock is the normal answer of an idle socket and would flood the output.
    if (!result && result.status != SocketStatus::WouldBlock)
        std::printf("%s %d\n", message, result.error);
    return result;
}
} // namespace

void Socket::Close() { m_handle = {}; }

bool Socket::Create(Kind kind, uint16_t port)
{
    if (Report(m_handle.Create(kind), "Error at socket():") &&
        (port == 0 || Report(m_handle.Bind(port), "bind failed with error:")))
        return true;

    m_handle = {};
    return false;
}

UDPSocket::UDPSocket(uint16_t port)
{
    // A client whose port is taken can still talk from any other.
    if (!Create(Kind::Datagram, port) && port != 0)
        Create(Kind::Datagram, 0);
}

void UDPSocket::SetBroadcast(bool enabled) { Report(m_handle.SetBroadcast(enabled), "setsockopt failed with error:"); }

SocketResult UDPSocket::ReceiveFrom(std::span<uint8_t> buffer, Platform::Endpoint& from)
{
    return Report(m_handle.ReceiveFrom(buffer, from), "Error at recvfrom():");
}

SocketResult UDPSocket::SendTo(std::span<const uint8_t> bytes, Platform::Endpoint to)
{
    return Report(m_handle.SendTo(bytes, to), "Error at sendto():");
}

bool TCPSocket::Listen(uint16_t port)
{
    if (Create(Kind::Stream, port) && Report(m_handle.Listen(), "listen failed with error:"))
        return true;

    Close();
    return false;
}

bool TCPSocket::AcceptPending(TCPSocket& connection, Platform::Endpoint& from)
{
    // The validity test comes first so that a manager without a listener gets a quiet false
    // instead of a printed error.
    return m_handle.Valid() && Report(m_handle.Accept(connection.m_handle, from), "accept failed with error:");
}

bool TCPSocket::Connect(Platform::Endpoint to, uint16_t firstPort, uint16_t lastPort)
{
    // The counter is an int so that a range ending at 65535 ends there instead of wrapping to 0. A
    // last port below the first leaves just the first: 5000 and 0 try 5000 once.
    for (int port = firstPort; port <= std::max(firstPort, lastPort); ++port)
    {
        if (!Create(Kind::Stream, static_cast<uint16_t>(port)))
            continue;

        const SocketResult result =
            Report(m_handle.Connect(to, k_connectTimeout), "connecting TCP socket failed with:");
        if (result)
            return true;
        // Only an address in use can be cured by another local port. A refusal or timeout would
        // repeat for each port, at up to a second apiece.
        if (result.status != SocketStatus::AddressInUse)
            break;
    }
    Close();
    return false;
}

SocketResult TCPSocket::Receive(std::span<uint8_t> buffer)
{
    return Report(m_handle.Receive(buffer), "Error at TCPSocket's recvfrom():");
}
