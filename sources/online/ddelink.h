#pragma once

#include "platform/peerbounds.h"
#include "platform/randomaccessfile.h"
#include "platform/sockets.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The socket through which a link clicked elsewhere reaches the running instance (docs/protocol.md): "Tevoran_DDE"
/// in the user's runtime folder, for that user alone. A peer names the service and the topic, then sends launch texts,
/// each acknowledged with one byte. One instance of the user serves it; others leave it alone. Each process may hold
/// only a few connections, and one that has not named both within the time is closed (`PeerBounds`). Frame thread,
/// which it never holds for a peer.
class DdeLink
{
public:
    using TextHandler = std::function<void(const std::string& text)>;

    DdeLink() = default;
    DdeLink(const DdeLink&) = delete;
    DdeLink& operator=(const DdeLink&) = delete;
    ~DdeLink();

    /// False, with a line in the log, if another instance serves it or the socket cannot be made.
    bool Open();
    /// Removes the socket.
    void Close();
    bool IsOpen() const { return m_listener.Valid(); }

    /// Takes what has arrived, without waiting, and hands each launch text to the handler.
    void Poll(const TextHandler& handler);

private:
    struct Peer
    {
        Platform::NativeSocket socket;
        Platform::PeerBounds::Admission admission;
        std::vector<std::string> names;
        std::string pending;
    };

    void Accept(const TextHandler& handler);
    void ServePeers(const TextHandler& handler);
    /// False once the peer is to be dropped.
    bool Serve(Peer& peer, const TextHandler& handler);
    /// The connections that fit beside those held.
    size_t GetRoom() const;
    bool HasRoomFor(int process) const;

    Platform::NativeSocket m_listener;
    std::string m_path;
    std::optional<Platform::FileLock> m_lock;
    std::vector<Peer> m_peers;
};
