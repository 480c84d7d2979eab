#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpRequest
{
    std::string method;
    /// Path and query, still percent-encoded.
    std::string target;
    /// By lower-case name.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct HttpReply
{
    static HttpReply Json(std::string text, int status = 200)
    {
        return {status, std::move(text), {"Content-Type: application/json"}};
    }
    /// No answer at all, until the client or the server gives up.
    static HttpReply Stall() { return {0}; }

    int status = 200;
    std::string body = {};
    /// Whole lines. The length of the body is added unless one of them gives a length.
    std::vector<std::string> headers = {};
};

class TestAuthority;

/// An HTTP server on a free port of 127.0.0.1, or an HTTPS one with a certificate of a `TestAuthority`. Each connection
/// has a thread, so the handler runs concurrently.
///
///     LoopbackServer server([](const HttpRequest& request) { return HttpReply{200, "hello " + request.target}; });
///     request.SetUrl(server.GetUrl("/world"));
class LoopbackServer
{
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    /// For a peer that speaks something else: it is given each connection's socket.
    struct Raw
    {
        std::function<void(int socket)> serve;
    };

    /// The bytes of one connection.
    struct Channel;

    explicit LoopbackServer(Handler handler);
    /// Speaks HTTPS with a certificate for 127.0.0.1 that the authority signed.
    LoopbackServer(Handler handler, const TestAuthority& authority);
    explicit LoopbackServer(Raw raw);
    ~LoopbackServer();

    int GetPort() const { return m_port; }
    std::string GetUrl(const std::string& target = "") const;
    /// All that have arrived so far, answered or not.
    std::vector<HttpRequest> GetRequests() const;

private:
    void Answer(Channel& channel, const Handler& handler);

    int m_listener = -1;
    int m_port = 0;
    bool m_isEncrypted = false;
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
    std::vector<std::pair<int, std::thread>> m_connections;
    std::thread m_acceptor;
};
