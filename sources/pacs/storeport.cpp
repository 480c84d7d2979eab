/*
 * Finds a socket that the toolkit opened, without a handle from it, and enlarges its queue of
 * waiting connections in place. The search walks the process's own descriptors under /proc/self/fd
 * for a listening socket bound to the port, and a second `listen` on the one found sets the new
 * length. Either step may fail, which costs a warning and leaves the socket as it was.
 */
#include "pacs/storeport.h"

#include <dcmtk/oflog/oflog.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
OFLogger s_log = OFLog::getLogger("dcmtk.apps.movescu");

/// The socket of this process that listens on the port: the one that the toolkit opened for the store's network.
std::optional<int> FindListeningSocket(uint16_t port)
{
    // Through the error code a directory that can't be opened or read on ends the loop instead of
    // throwing, and the port then counts as not found.
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error))
    {
        int descriptor = -1;
        const std::string name = entry->path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), descriptor).ec != std::errc())
            continue;
        int isListening = 0;
        socklen_t optionSize = sizeof(isListening);
        sockaddr_storage address{};
        socklen_t addressSize = sizeof(address);
        // `getsockopt` fails on a descriptor that is no socket, so files and pipes drop out here,
        // as do sockets that are connected or merely bound.
        if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &isListening, &optionSize) != 0 || !isListening ||
            getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0)
            continue;
        // The port lies in the address in network byte order, hence `ntohs`. An IPv6 socket has to
        // be looked at too, as it may be the one that serves the port.
        const uint16_t bound =
            address.ss_family == AF_INET    ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port)
            : address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                            : 0;
        if (bound == port)
            return descriptor;
    }
    return std::nullopt;
}

} // namespace

void WidenBacklog(uint16_t port)
{
    const std::optional<int> listening = FindListeningSocket(port);
    if (!listening)
        OFLOG_WARN(s_log, "The store's port " << port
                                              << " holds only the toolkit's few waiting connections: its "
                                                 "listening socket was not found");
    else if (listen(*listening, SOMAXCONN) != 0)
        OFLOG_WARN(s_log, "The store's port "
                              << port << " holds only the toolkit's few waiting connections: " << std::strerror(errno));
}
