#include "online/ddelink.h"

#include "platform/runtimefolder.h"
#include "zrframework/zrlog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* k_socketName = "Tevoran_DDE";
constexpr const char* k_service = "Tevoran";
constexpr const char* k_topic = "Tevoran_DDE";
/// The longest launch text, its end excluded.
constexpr size_t k_maxTextBytes = 255;
/// The answer to each launch text: the transaction was processed.
constexpr char k_acknowledged = 1;
constexpr size_t k_namesBeforeTexts = 2;
/// A peer that sends this much without ending a text is dropped.
constexpr size_t k_maxUnterminatedBytes = 4096;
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

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_path.size() >= sizeof(address.sun_path))
        return false;
    std::strcpy(address.sun_path, m_path.c_str());
    unlink(m_path.c_str());
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The socket is made for the owner alone before anyone can connect.
    const mode_t previous = umask(0077);
    const bool isBound =
        m_listener >= 0 && bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    umask(previous);
    if (!isBound || chmod(m_path.c_str(), 0600) != 0 || listen(m_listener, SOMAXCONN) != 0)
    {
        QZERROR("Cannot serve launch links at %s: %s", m_path.c_str(), std::strerror(errno));
        Close();
        return false;
    }
    return true;
}

void DdeLink::Close()
{
    for (const Peer& peer : m_peers)
        close(peer.socket);
    m_peers.clear();
    if (m_listener >= 0)
    {
        close(m_listener);
        unlink(m_path.c_str());
        m_listener = -1;
    }
    m_lock.reset();
}

void DdeLink::Poll(const TextHandler& handler)
{
    if (!IsOpen())
        return;
    Accept();
    std::erase_if(m_peers, [&](Peer& peer) {
        if (Serve(peer, handler))
            return false;
        close(peer.socket);
        return true;
    });
}

void DdeLink::Accept()
{
    for (int peer; (peer = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        m_peers.push_back({peer});
}

bool DdeLink::Serve(Peer& peer, const TextHandler& handler)
{
    char buffer[4096];
    const ssize_t count = recv(peer.socket, buffer, sizeof(buffer), 0);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        return false;
    peer.pending.append(buffer, std::max<ssize_t>(count, 0));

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
        send(peer.socket, &k_acknowledged, 1, MSG_NOSIGNAL);
    }
    // A text that never ends is not one.
    return peer.pending.size() <= k_maxUnterminatedBytes;
}
