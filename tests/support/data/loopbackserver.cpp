/*
 * Serves HTTP on a loopback port, in the clear or through TLS, one request per connection. Both
 * handler constructors wrap their handler in a Raw and delegate to the constructor that listens
 * and starts the acceptor thread, which gives each connection a thread of its own. Answer reads a
 * request through a Channel, records it under the mutex and then calls the handler, which must
 * therefore bear concurrent calls.
 */
#include "support/data/loopbackserver.h"

#include "support/data/testauthority.h"
#include "zrframework/zrstrings.h"

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <sstream>

/// A connection's bytes, in the clear or through TLS.
struct LoopbackServer::Channel
{
    std::function<ssize_t(char*, size_t)> read;
    std::function<void(const std::string&)> write;
};

namespace
{
using Channel = LoopbackServer::Channel;

Channel PlainChannel(int socket)
{
    return {[socket](char* buffer, size_t size) { return recv(socket, buffer, size, 0); },
            [socket](const std::string& bytes) { send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }};
}

bool ReceiveMore(Channel& socket, std::string& bytes)
{
    char buffer[16384];
    const ssize_t count = socket.read(buffer, sizeof(buffer));
    // A failed read gives a negative count, which would become a huge size if it were not clamped.
    bytes.append(buffer, std::max<ssize_t>(count, 0));
    return count > 0;
}

std::optional<HttpRequest> Receive(Channel& socket)
{
    std::string bytes;
    size_t headEnd;
    while ((headEnd = bytes.find("\r\n\r\n")) == bytes.npos)
        if (!ReceiveMore(socket, bytes))
            return {};

    HttpRequest request;
    // The two extra characters keep the last header's line end, so that each header line ends in a
    // carriage return, which is cut off below: "Host: abc" and its carriage return have size 10
    // and start 6, which leaves 10 - 1 - 6 = 3 characters.
    std::istringstream head(bytes.substr(0, headEnd + 2));
    head >> request.method >> request.target;
    for (std::string line; getline(head, line);)
        if (const size_t colon = line.find(':'); colon != line.npos)
        {
            const size_t start = line.find_first_not_of(' ', colon + 1);
            request.headers[ZR::ToLower(line.substr(0, colon))] = line.substr(start, line.size() - 1 - start);
        }

    // Part of the body may have come in with the head. Without a Content-Length, nothing more is
    // read.
    request.body = bytes.substr(headEnd + 4);
    const auto length = request.headers.find("content-length");
    while (length != request.headers.end() && request.body.size() < std::stoull(length->second))
        if (!ReceiveMore(socket, request.body))
            return {};
    return request;
}

void Send(Channel& socket, const HttpReply& reply)
{
    // A reply to HEAD states the length of what it describes.
    const bool isLengthGiven = std::any_of(reply.headers.begin(), reply.headers.end(), [](const std::string& header) {
        return ZR::ToLower(header).starts_with("content-length:");
    });
    std::string bytes = ZR::Format("HTTP/1.1 %d Reply\r\nConnection: close\r\n", reply.status);
    if (!isLengthGiven)
        bytes += ZR::Format("Content-Length: %zu\r\n", reply.body.size());
    for (const std::string& header : reply.headers)
        bytes += header + "\r\n";
    bytes += "\r\n" + reply.body;
    socket.write(bytes);
}
} // namespace

LoopbackServer::LoopbackServer(Handler handler)
    : LoopbackServer(Raw{[this, handler](int socket) {
          Channel channel = PlainChannel(socket);
          Answer(channel, handler);
      }})
{
}

LoopbackServer::LoopbackServer(Handler handler, const TestAuthority& authority)
    : LoopbackServer(Raw{[this, handler, context = authority.GetServerContext()](int socket) {
          const std::shared_ptr<SSL> session(SSL_new(context.get()), SSL_free);
          SSL_set_fd(session.get(), socket);
          if (SSL_accept(session.get()) != 1)
              return;
          Channel channel{[&](char* buffer, size_t size) -> ssize_t { return SSL_read(session.get(), buffer, size); },
                          [&](const std::string& bytes) { SSL_write(session.get(), bytes.data(), bytes.size()); }};
          Answer(channel, handler);
          SSL_shutdown(session.get());
      }})
{
    // A delegating constructor cannot initialise members, so the flag is set after the other one
    // has run.
    m_isEncrypted = true;
}

LoopbackServer::LoopbackServer(Raw raw) : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // Clients that honour no_proxy then connect directly, whatever proxy the environment names.
    setenv("no_proxy", "127.0.0.1", true);
    // A TLS connection that the client has dropped is written to when it is shut down, or when an alert is sent.
    signal(SIGPIPE, SIG_IGN);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // Port 0 lets the system choose, and getsockname writes the choice into `address`. The chain
    // stops at the first failure, so errno belongs to that call.
    if (bind(m_listener, generic, size) || listen(m_listener, SOMAXCONN) || getsockname(m_listener, generic, &size))
        throw std::system_error(errno, std::generic_category(), "Cannot listen on the loopback interface");
    m_port = ntohs(address.sin_port);

    m_acceptor = std::thread([this, raw] {
        for (int socket; (socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            m_connections.emplace_back(socket, [raw, socket] {
                raw.serve(socket);
                // This tells the client that the reply is over, but the descriptor stays open
                // until the destructor, so its number cannot be reused while m_connections holds
                // it.
                shutdown(socket, SHUT_WR);
            });
    });
}

// The order matters: shutting the listener down ends the accept loop, and once the acceptor is
// joined, m_connections no longer grows. Shutting a connection down wakes a thread blocked in a
// read, so that it can be joined before its socket is closed.
LoopbackServer::~LoopbackServer()
{
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    close(m_listener);
    for (auto& [socket, thread] : m_connections)
    {
        shutdown(socket, SHUT_RDWR);
        thread.join();
        close(socket);
    }
}

std::string LoopbackServer::GetUrl(const std::string& target) const
{
    return (m_isEncrypted ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + target;
}

std::vector<HttpRequest> LoopbackServer::GetRequests() const
{
    const std::scoped_lock lock(m_mutex);
    return m_requests;
}

void LoopbackServer::Answer(Channel& socket, const Handler& handler)
{
    const std::optional<HttpRequest> request = Receive(socket);
    if (!request)
        return;
    {
        // Recorded before the reply goes out, so a client that has its reply finds its request in
        // GetRequests. The lock is released before the handler runs, which may take long.
        const std::scoped_lock lock(m_mutex);
        m_requests.push_back(*request);
    }

    // A stalled connection is held open by reading and discarding until the client closes it or
    // the destructor shuts it down.
    if (const HttpReply reply = handler(*request); reply.status != HttpReply::Stall().status)
        Send(socket, reply);
    else
        for (std::string ignored; ReceiveMore(socket, ignored);)
            ignored.clear();
}
