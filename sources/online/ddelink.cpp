#include "online/ddelink.h"

#include "platform/runtimefolder.h"
#include "zrframework/zrlog.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr const char* k_socketName = "Tevoran_DDE";
constexpr const char* k_service = "Tevoran";
constexpr const char* k_topic = "Tevoran_DDE";
/// The longest launch text, its end excluded.
constexpr size_t k_maxTextBytes = 255;
/// The answer to each launch text: the transaction was processed.
constexpr uint8_t k_acknowledged = 1;
constexpr size_t k_namesBeforeTexts = 2;
/// A peer that sends this much without ending a text is dropped.
constexpr size_t k_maxUnterminatedBytes = 4096;
constexpr int k_ownerOnly = 0600;
/// Connections that wait at the socket to be taken in, a few a frame: so many that a burst waits there whole, so few
/// that a launch that comes among connections without end is soon reached.
constexpr int k_waitingConnections = int(Platform::PeerBounds::k_maxPeers);
} // namespace

DdeLink::~DdeLink() { Close(); }

bool DdeLink::Open()
{
    const fs::path folder = Platform::GetRuntimeFolder();
    if (folder.empty())
        return false;
    m_path = (folder / k_socketName).string();
    if (!m_lock.emplace(m_path + ".lock").IsHeld())
    {
        m_lock.reset();
        Print(LogInfo, "Another instance of Tevoran serves launch links.");
        return false;
    }

    Platform::SocketResult result = m_listener.Create(Platform::NativeSocket::Kind::Local);
    if (result)
        result = m_listener.BindLocal(m_path, k_ownerOnly);
    if (result)
        result = m_listener.Listen(k_waitingConnections);
    if (!result)
    {
        QZERROR("Cannot serve launch links at %s: %s", m_path.c_str(), std::strerror(result.error));
        m_listener = {};
        Close();
        return false;
    }
    return true;
}

void DdeLink::Close()
{
    m_peers.clear();
    if (m_listener.Valid())
    {
        m_listener = {};
        unlink(m_path.c_str());
    }
    m_lock.reset();
}

void DdeLink::Poll(const TextHandler& handler)
{
    if (!IsOpen())
        return;
    Accept(handler);
    ServePeers(handler);
}

/// A few connections a pass, so that however fast they come the frame goes on, and no more than the room holds: the
/// rest wait at the socket, where nothing of theirs is lost, until peers leave. One beyond its process's share is
/// closed at once. Peers that have gone unseen are looked for first, so that they count no more.
void DdeLink::Accept(const TextHandler& handler)
{
    if (GetRoom() < size_t(Platform::PeerBounds::k_acceptsPerPass))
        ServePeers(handler);
    const auto take = [&](Platform::NativeSocket socket) {
        const Platform::PeerBounds::Admission admission = Platform::PeerBounds::Admit(socket);
        if (!HasRoomFor(admission.process))
            ServePeers(handler);
        if (HasRoomFor(admission.process))
            m_peers.push_back({.socket = std::move(socket), .admission = admission});
    };
    Platform::PeerBounds::AcceptSome(m_listener, take, GetRoom());
}

size_t DdeLink::GetRoom() const { return Platform::PeerBounds::k_maxPeers - m_peers.size(); }

bool DdeLink::HasRoomFor(int process) const
{
    return Platform::PeerBounds::HasRoomFor(m_peers, process, [](const Peer& peer) { return peer.admission.process; });
}

void DdeLink::ServePeers(const TextHandler& handler)
{
    std::erase_if(m_peers, [&](Peer& peer) { return !Serve(peer, handler); });
}

bool DdeLink::Serve(Peer& peer, const TextHandler& handler)
{
    std::array<uint8_t, 4096> buffer;
    const Platform::SocketResult received = peer.socket.Receive(buffer);
    if (received ? received.bytes == 0 : received.status != Platform::SocketStatus::WouldBlock)
        return false;
    peer.pending.append(reinterpret_cast<const char*>(buffer.data()), received.bytes);

    for (size_t end; (end = peer.pending.find('\0')) != std::string::npos;)
    {
        std::string text = peer.pending.substr(0, end);
        peer.pending.erase(0, end + 1);
        if (peer.names.size() < k_namesBeforeTexts)
        {
            peer.names.push_back(std::move(text));
            if (peer.names.size() < k_namesBeforeTexts)
                continue;
            Print(LogInfo, "connecting to DDE");
            if (peer.names[0] != k_service || peer.names[1] != k_topic)
                return false;
            continue;
        }
        text.resize(std::min(text.size(), k_maxTextBytes));
        handler(text);
        peer.socket.Send({&k_acknowledged, 1});
    }
    // A peer that has not named both in time holds its connection for nothing, and a text that never ends is not one.
    const bool isSilent =
        peer.names.size() < k_namesBeforeTexts && peer.admission.IsOverdue(Platform::PeerBounds::Clock::now());
    return !isSilent && peer.pending.size() <= k_maxUnterminatedBytes;
}
