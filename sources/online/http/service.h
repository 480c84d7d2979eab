#pragma once

#include "online/http/urlconnection.h"

#include <condition_variable>
#include <list>
#include <thread>
#include <vector>

namespace WebUtils
{
/// The queue that every HTTP request goes through: first in, first out, over a few connections with a thread each.
/// Every request that is queued gets its callback exactly once, even if it is cancelled or the service shuts down.
/// Thread-safe, but for Init and Shutdown, which are for the owner alone and not for callbacks.
class Service
{
public:
    /// Anything that should live until a request's callback has run.
    struct CustomPayload
    {
        virtual ~CustomPayload() = default;
    };
    using CustomPayloadPtr = std::shared_ptr<CustomPayload>;

    struct ResponceRequestBond
    {
        UrlRequest request;
        UrlResponsePtr response;
        CustomPayloadPtr payload;
    };

    /// The process's service, which the application starts and shuts down.
    static Service& GetInstance();

    Service();
    ~Service();

    /// Starts on the requests that were queued before. Does nothing if the service is running.
    void Init(int connectionCount, const ConnectionSettings& settings);

    /// A request with the header "token-authorization".
    UrlRequest NewRequest();
    void SetToken(const std::string& token);

    /// Returns at once, with the response that the callback will get.
    UrlResponsePtr AddRequest(UrlRequest request, CustomPayloadPtr payload = CustomPayloadPtr());
    void OnRequestFinished(const ResponceRequestBond& bond);

    /// A request that still waits fails, and is called back, before this returns; a running one soon after.
    void Cancel(UrlRequest& request);
    void CancelAll();
    /// Whether nothing waits or runs, the callbacks of finished requests included.
    bool Finished();

#ifndef SWIG
    /// Cancels everything and returns when the last callback has. Requests then fail at once, until the next Init.
    void Shutdown();
    bool IsShutDown();

    /// Sends a request, whose callback it replaces, and waits for the reply. Not for callbacks. If the service was
    /// never started, the transfer runs on the calling thread.
    UrlResponsePtr Fetch(UrlRequest request);
#endif

private:
    using Queue = std::list<ResponceRequestBond>;

    void Serve(UrlConnection& connection);
    void Abandon(Queue bonds);

    const CurlInstance m_curl;

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    Queue m_queue;
    int m_inFlight = 0; ///< Taken off the queue and not yet finished, callback included.
    std::vector<UrlConnectionPtr> m_connections;
    std::vector<std::thread> m_workers;
    std::string m_token;
    bool m_isShutDown = false;
};
} // namespace WebUtils
