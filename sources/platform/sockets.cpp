#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Platform
{
namespace
{
// A server's tick goes out in one burst. The system caps the request at its own limit.
constexpr int k_datagramBufferBytes = 4 << 20;

SocketResult Failure(int error)
{
    switch (error)
    {
    case EAGAIN:
    case EINTR:
        return {SocketStatus::WouldBlock, error};
    case EADDRINUSE:
    case EADDRNOTAVAIL:
        return {SocketStatus::AddressInUse, error};
    default:
        return {SocketStatus::Failed, error};
    }
}

SocketResult Check(ssize_t result)
{
    return result < 0 ? Failure(errno) : SocketResult{.bytes = static_cast<size_t>(result)};
}

SocketResult SetOption(const Descriptor& socket, int option, int value)
{
    return Check(setsockopt(socket.Get(), SOL_SOCKET, option, &value, sizeof value));
}

struct Address
{
    explicit Address(Endpoint endpoint = {})
    {
        value.sin_family = AF_INET;
        value.sin_port = htons(endpoint.port);
        value.sin_addr.s_addr = htonl(endpoint.address);
    }

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&value); }
    Endpoint ToEndpoint() const { return {ntohl(value.sin_addr.s_addr), ntohs(value.sin_port)}; }

    sockaddr_in value{};
    socklen_t size = sizeof value;
};

/// Empty for a path that does not fit.
std::optional<sockaddr_un> LocalAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

timeval ToTimeval(std::chrono::microseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {.tv_sec = static_cast<time_t>(seconds.count()),
            .tv_usec = static_cast<suseconds_t>((span - seconds).count())};
}

/// A blocking connect to a local listener waits while its queue of new connections is full, for as long as the
/// socket's send timeout allows; one that never blocks is turned away at once. The socket never blocks again after.
SocketResult ConnectBlocking(int socket, const sockaddr_un& address, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Failure(errno);

    SocketResult result;
    for (const Clock::time_point end = Clock::now() + patience;;)
    {
        const auto left = std::chrono::ceil<std::chrono::microseconds>(std::max(end - Clock::now(), Clock::duration{}));
        // A timeout of zero would wait without end.
        const timeval bound = left.count() > 0 ? ToTimeval(left) : timeval{.tv_sec = 0, .tv_usec = 1};
        result = Check(setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound));
        if (result)
            result = Check(connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        // A signal cuts the wait short, not the time it may take.
        if (result.error != EINTR || Clock::now() >= end)
            break;
    }
    const timeval none{};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    fcntl(socket, F_SETFL, flags);
    return result;
}

int GetFamily(NativeSocket::Kind kind) { return kind == NativeSocket::Kind::Local ? AF_UNIX : AF_INET; }

int GetType(NativeSocket::Kind kind) { return kind == NativeSocket::Kind::Datagram ? SOCK_DGRAM : SOCK_STREAM; }
} // namespace

Descriptor::~Descriptor()
{
    if (m_value >= 0)
        close(m_value);
}

SocketWaiter::SocketWaiter() : m_event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool SocketWaiter::Wait(std::span<const SocketWatch> watches, std::optional<std::chrono::milliseconds> timeout)
{
    std::vector<pollfd> descriptors{{m_event.Get(), POLLIN, 0}};
    for (const SocketWatch& watch : watches)
    {
        const auto events = static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0));
        descriptors.push_back({watch.socket->m_descriptor.Get(), events, 0});
    }

    // A process that is out of descriptors has no event to be woken by, and must look for itself.
    if (m_event.Get() < 0)
        timeout = std::chrono::milliseconds(10);
    poll(descriptors.data(), descriptors.size(), timeout ? std::max(0, static_cast<int>(timeout->count())) : -1);

    eventfd_t wakes = 0;
    if (descriptors.front().revents)
        eventfd_read(m_event.Get(), &wakes);
    return std::any_of(descriptors.begin() + 1, descriptors.end(), [](const pollfd& d) { return d.revents != 0; });
}

void SocketWaiter::Wake() { eventfd_write(m_event.Get(), 1); }

SocketResult NativeSocket::Create(Kind kind)
{
    m_descriptor = {};
    const int descriptor = socket(GetFamily(kind), GetType(kind) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return Failure(errno);

    m_descriptor = Descriptor(descriptor);
    if (kind == Kind::Local)
        return {};
    if (kind == Kind::Stream)
        return SetOption(m_descriptor, SO_REUSEADDR, 1);

    SetOption(m_descriptor, SO_RCVBUF, k_datagramBufferBytes);
    SetOption(m_descriptor, SO_SNDBUF, k_datagramBufferBytes);
    return {};
}

SocketResult NativeSocket::Bind(uint16_t port)
{
    Address address({INADDR_ANY, port});
    return Check(bind(m_descriptor.Get(), address.Get(), address.size));
}

uint16_t NativeSocket::GetLocalPort() const
{
    Address address;
    return getsockname(m_descriptor.Get(), address.Get(), &address.size) == 0 ? address.ToEndpoint().port : 0;
}

SocketResult NativeSocket::SetBroadcast(bool enabled) { return SetOption(m_descriptor, SO_BROADCAST, enabled); }

SocketResult NativeSocket::ReceiveFrom(std::span<uint8_t> buffer, Endpoint& from)
{
    Address address;
    const SocketResult result =
        Check(recvfrom(m_descriptor.Get(), buffer.data(), buffer.size(), MSG_TRUNC, address.Get(), &address.size));
    from = address.ToEndpoint();
    return result.bytes > buffer.size() ? Failure(EMSGSIZE) : result;
}

SocketResult NativeSocket::SendTo(std::span<const uint8_t> bytes, Endpoint to)
{
    Address address(to);
    return Check(sendto(m_descriptor.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, address.Get(), address.size));
}

SocketResult NativeSocket::Listen() { return Listen(SOMAXCONN); }

SocketResult NativeSocket::Listen(int backlog) { return Check(listen(m_descriptor.Get(), backlog)); }

SocketResult NativeSocket::Accept(NativeSocket& connection, Endpoint& from)
{
    Address address;
    const int descriptor = accept4(m_descriptor.Get(), address.Get(), &address.size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0)
        return Failure(errno);

    connection.m_descriptor = Descriptor(descriptor);
    from = address.ToEndpoint();
    return {};
}

SocketResult NativeSocket::Accept(NativeSocket& connection)
{
    const int descriptor = accept4(m_descriptor.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0)
        return Failure(errno);
    connection.m_descriptor = Descriptor(descriptor);
    return {};
}

SocketResult NativeSocket::Connect(Endpoint to, std::chrono::milliseconds timeout)
{
    Address address(to);
    if (connect(m_descriptor.Get(), address.Get(), address.size) == 0)
        return {};
    if (errno != EINPROGRESS)
        return Failure(errno);

    pollfd descriptor{m_descriptor.Get(), POLLOUT, 0};
    if (TEMP_FAILURE_RETRY(poll(&descriptor, 1, static_cast<int>(timeout.count()))) <= 0)
        return Failure(ETIMEDOUT);

    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_descriptor.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    return error == 0 ? SocketResult{} : Failure(error);
}

SocketResult NativeSocket::Receive(std::span<uint8_t> buffer)
{
    return Check(recv(m_descriptor.Get(), buffer.data(), buffer.size(), 0));
}

SocketResult NativeSocket::Send(std::span<const uint8_t> bytes)
{
    return Check(send(m_descriptor.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
}
SocketResult NativeSocket::BindLocal(const std::string& path, int mode)
{
    std::optional<sockaddr_un> address = LocalAddress(path);
    if (!address)
        return Failure(ENAMETOOLONG);
    struct stat existing
    {
    };
    if (lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        unlink(path.c_str());

    // The file that bind makes takes the socket's own mode, less the umask: never more than `mode`, so that no one can
    // connect in the moment before the mode is set, and the umask, which the whole process shares, stays as it is.
    const auto permissions = static_cast<mode_t>(mode);
    if (fchmod(m_descriptor.Get(), permissions) != 0 ||
        bind(m_descriptor.Get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0)
        return Failure(errno);
    return Check(chmod(path.c_str(), permissions));
}

SocketResult NativeSocket::ConnectLocal(const std::string& path, std::chrono::milliseconds patience)
{
    std::optional<sockaddr_un> address = LocalAddress(path);
    if (!address)
        return Failure(ENAMETOOLONG);
    if (patience.count() <= 0)
        return Check(connect(m_descriptor.Get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address));
    return ConnectBlocking(m_descriptor.Get(), *address, patience);
}

int NativeSocket::GetPeerProcess() const
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(m_descriptor.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 ? credentials.pid : 0;
}
} // namespace Platform
