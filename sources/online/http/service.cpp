/*
 * Queued requests wait in one list, and each worker thread takes them from the front and runs them
 * on the connection it serves. One mutex guards the list, the connections, the token and the
 * shutdown flag; it is not held while a request's callback runs, so a callback may queue or cancel
 * requests. A queued request is either run by a worker or taken off the list and abandoned, and
 * both ways end in `OnRequestFinished`.
 */
#include "online/http/service.h"

#include "taskmanager/threadstart.h"

#include <algorithm>
#include <future>

namespace WebUtils
{
Service& Service::GetInstance()
{
    static Service instance;
    return instance;
}

Service::Service() = default;

Service::~Service() { Shutdown(); }

void Service::Init(int connectionCount, const ConnectionSettings& settings)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_workers.empty())
        return;

    m_isShutDown = false;
    std::vector<std::shared_ptr<UrlConnection>> connections;
    for (int i = 0; i < connectionCount; ++i)
        connections.push_back(std::make_shared<UrlConnection>(settings));
    // A connection whose thread cannot start is not kept; the others serve every request.
    connections.resize(
        StartThreadPool(m_workers, connections.size(), [this, connections](size_t i) { Serve(*connections[i]); }));
    // Workers started above wait for the mutex held here, so none looks at the queue before this
    // is set.
    m_connections = std::move(connections);
}

void Service::Shutdown()
{
    std::unique_lock lock(m_mutex);
    // Set under the mutex, so that a worker between testing the flag and going to sleep cannot
    // miss the wake-up.
    m_isShutDown = true;
    lock.unlock();

    CancelAll();
    m_wakeUp.notify_all();
    // Joined without the mutex, which each worker needs to finish its request and see the flag.
    for (std::thread& worker : m_workers)
        worker.join();

    lock.lock();
    m_workers.clear();
    m_connections.clear();
}

bool Service::IsShutDown()
{
    const std::scoped_lock lock(m_mutex);
    return m_isShutDown;
}

void Service::Serve(UrlConnection& connection)
{
    for (;;)
    {
        std::unique_lock lock(m_mutex);
        m_wakeUp.wait(lock, [this] { return m_isShutDown || !m_queue.empty(); });
        if (m_isShutDown)
            return;

        // Attached before unlocking, so that a cancel finds the request in one place or the other.
        const ResponceRequestBond bond = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_inFlight;
        // An attach that fails has marked request and response as failed, and the callback still
        // runs below.
        const bool isAttached = connection.AttachRequest(bond.request, bond.response);
        lock.unlock();

        if (isAttached)
            connection.RunRequest();
        OnRequestFinished(bond);

        lock.lock();
        --m_inFlight;
    }
}

UrlRequest Service::NewRequest()
{
    const std::scoped_lock lock(m_mutex);
    UrlRequest request;
    request.AddHeader("token-authorization", m_token);
    return request;
}

void Service::SetToken(const std::string& token)
{
    const std::scoped_lock lock(m_mutex);
    m_token = token;
}

UrlResponsePtr Service::AddRequest(UrlRequest request, CustomPayloadPtr payload)
{
    const auto response = std::make_shared<UrlResponse>();
    Queue added{{std::move(request), response, std::move(payload)}};
    // The lock lasts for this statement only. Splicing empties `added`, so `Abandon` below has
    // nothing to do; after a shutdown the request stays in `added` and is failed and called back
    // before this returns.
    if (const std::scoped_lock lock(m_mutex); !m_isShutDown)
        m_queue.splice(m_queue.end(), added);
    m_wakeUp.notify_one();
    Abandon(std::move(added));
    return response;
}

UrlResponsePtr Service::Fetch(UrlRequest request)
{
    // Without connections no worker would answer, and the wait below would not end. After a
    // shutdown `AddRequest` fails the request at once, so that wait returns.
    if (std::unique_lock lock(m_mutex); m_connections.empty() && !m_isShutDown)
    {
        lock.unlock();
        const auto response = std::make_shared<UrlResponse>();
        if (UrlConnection connection{ConnectionSettings()}; connection.AttachRequest(request, response))
            connection.RunRequest();
        return response;
    }

    const auto reply = std::make_shared<std::promise<UrlResponsePtr>>();
    std::future<UrlResponsePtr> arrival = reply->get_future();
    request.SetCallback([reply](UrlResponsePtr response) { reply->set_value(std::move(response)); });
    AddRequest(request);
    const UrlResponsePtr response = arrival.get();
    request.SetCallback(nullptr);
    return response;
}

void Service::OnRequestFinished(const ResponceRequestBond& bond) { bond.request.Finish(bond.response); }

void Service::Abandon(Queue bonds)
{
    for (ResponceRequestBond& bond : bonds)
    {
        bond.request.SetStatus(RequestStatus::FAILED);
        bond.response->SetStatus(RequestStatus::FAILED);
        OnRequestFinished(bond);
    }
}

void Service::Cancel(UrlRequest& request)
{
    Queue removed;
    {
        const std::scoped_lock lock(m_mutex);
        if (const auto found = std::ranges::find(m_queue, request, &ResponceRequestBond::request);
            found != m_queue.end())
            removed.splice(removed.end(), m_queue, found);
        for (const UrlConnectionPtr& connection : m_connections)
            if (connection->HasUrlRequestAttached(request))
                connection->CancelRequest();
    }
    // Called back outside the lock. A running request is only flagged above, and its worker makes
    // the callback.
    Abandon(std::move(removed));
}

void Service::CancelAll()
{
    Queue removed;
    {
        const std::scoped_lock lock(m_mutex);
        removed.swap(m_queue);
        for (const UrlConnectionPtr& connection : m_connections)
            connection->CancelRequest();
    }
    Abandon(std::move(removed));
}

bool Service::Finished()
{
    const std::scoped_lock lock(m_mutex);
    // `m_inFlight` is needed beside the state, because a connection stops being RUNNING before the
    // request's callback has run.
    return m_queue.empty() && m_inFlight == 0 &&
           std::ranges::none_of(m_connections, [](const UrlConnectionPtr& connection) {
               return connection->GetState() == UrlConnection::State::RUNNING;
           });
}
} // namespace WebUtils
