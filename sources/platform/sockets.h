#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

/// IPv4 sockets, and stream sockets in the file system that only this machine reaches, that never raise a signal and
/// never block, but in a connect that is given the time. Addresses and ports are in host order.
namespace Platform
{
struct Endpoint
{
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class SocketStatus
{
    Ok,
    WouldBlock,
    AddressInUse,
    Failed
};

struct SocketResult
{
    SocketStatus status = SocketStatus::Ok;
    int error = 0;    ///< The system's code, for messages.
    size_t bytes = 0; ///< Moved by a send or a receive.

    explicit operator bool() const { return status == SocketStatus::Ok; }
};

/// Owns a descriptor. Moves, but does not copy.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int value) : m_value(value) {}
    Descriptor(Descriptor&& other) noexcept : m_value(std::exchange(other.m_value, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~Descriptor();

    int Get() const { return m_value; }

private:
    int m_value = -1;
};

class NativeSocket;

struct SocketWatch
{
    const NativeSocket* socket = nullptr;
    bool read = true;
    bool write = false;
};

/// Lets one thread sleep until a socket is ready or another thread has something for it.
class SocketWaiter
{
public:
    SocketWaiter();

    /// Returns when a socket is ready or has failed, when `Wake` has been called since the last wait, or at the
    /// timeout. True in the first case.
    bool Wait(std::span<const SocketWatch> watches, std::optional<std::chrono::milliseconds> timeout = {});

    /// Any thread may call it.
    void Wake();

private:
    Descriptor m_event;
};

class NativeSocket
{
public:
    enum class Kind
    {
        Datagram,
        Stream,
        /// A stream in the file system.
        Local
    };

    /// Replaces the socket held. A stream socket may take a port that an earlier connection still lingers on.
    SocketResult Create(Kind kind);
    bool Valid() const { return m_descriptor.Get() >= 0; }

    SocketResult Bind(uint16_t port);
    /// 0 if the socket has none.
    uint16_t GetLocalPort() const;
    SocketResult SetBroadcast(bool enabled);

    /// Fails for a datagram that is larger than `buffer`.
    SocketResult ReceiveFrom(std::span<uint8_t> buffer, Endpoint& from);
    SocketResult SendTo(std::span<const uint8_t> bytes, Endpoint to);

    /// As many connections wait to be accepted as the system allows, or at most `backlog`.
    SocketResult Listen();
    SocketResult Listen(int backlog);
    SocketResult Accept(NativeSocket& connection, Endpoint& from);
    SocketResult Accept(NativeSocket& connection);
    /// Waits until the peer answers or the timeout passes.
    SocketResult Connect(Endpoint to, std::chrono::milliseconds timeout);

    /// A local socket at `path`, replacing whatever socket is there, which no one may reach beyond `mode` at any time.
    SocketResult BindLocal(const std::string& path, int mode);
    /// Where the listener's queue of new connections is full, waits as long as `patience` for room, and then fails as
    /// one that would block; with no patience it fails so at once.
    SocketResult ConnectLocal(const std::string& path, std::chrono::milliseconds patience = {});
    /// The process at the other end of a local connection; 0 if it is not known.
    int GetPeerProcess() const;

    /// Succeeds with no bytes once the peer has closed the stream.
    SocketResult Receive(std::span<uint8_t> buffer);
    /// May take only the first part of `bytes`.
    SocketResult Send(std::span<const uint8_t> bytes);

private:
    friend class SocketWaiter;

    Descriptor m_descriptor;
};
} // namespace Platform
