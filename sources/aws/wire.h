#pragma once

#include "aws/awscore.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// How the cloud clients speak: addresses, Signature Version 4 and the HTTP exchanges themselves.
namespace AwsWire
{
/// Where a service's requests go.
struct Endpoint
{
    /// "https://host[:port]", then any path the override gave.
    std::string origin;
    /// As signed and sent in the Host header.
    std::string host;
    /// The override's path, put before every request's path; empty or beginning with "/".
    std::string pathPrefix;
};

/// The service's own host for `region`, or the configuration's override.
Endpoint MakeEndpoint(const Aws::Client::ClientConfiguration& configuration, const std::string& service);

/// Percent-encodes everything but letters, digits and "-._~".
std::string UriEncode(const std::string& text);
/// Each segment of a "/"-separated key encoded on its own; the slashes stay.
std::string EncodeKey(const std::string& key);

struct Request
{
    std::string method = "GET";
    /// Already encoded; begins with "/".
    std::string path = "/";
    /// Names and values as they are; encoded when sent. A name with an empty value is sent as "name".
    std::vector<std::pair<std::string, std::string>> query;
    /// By lower-case name. Every header here is signed.
    std::map<std::string, std::string> headers;
    std::string body;
};

/// Signs `request` for `service` at `now` (UTC seconds): adds host, x-amz-date, the session token and, for storage,
/// x-amz-content-sha256, then the authorization header.
void Sign(Request& request, const Endpoint& endpoint, const Aws::Auth::AWSCredentials& credentials,
          const std::string& region, const std::string& service, std::time_t now);

/// The canonical form that `Sign` hashes, exposed for tests.
std::string CanonicalRequest(const Request& request, const Endpoint& endpoint);

std::string Sha256Hex(const std::string& bytes);

struct Response
{
    /// 0 when no answer arrived; then `transportError` says why.
    long status = 0;
    std::string transportError;
    /// Not sent, and never will be: the address would carry the credentials in the clear.
    bool isRefused = false;
    /// By lower-case name.
    std::map<std::string, std::string> headers;
    /// Empty when a sink took the body.
    std::string body;

    bool IsSuccess() const { return status >= 200 && status < 300; }
};

/// One request in flight and its answer.
struct Exchange
{
    Request request;
    Response response;
    /// When set, takes a successful answer's body instead of `response.body`; false ends the exchange.
    std::function<bool(const char* bytes, size_t count)> sink;
    /// Bytes moved so far, up and down, updated while it runs.
    int64_t bytesMoved = 0;
};

/// Runs exchanges side by side, at most `parallel` at a time. Only an https endpoint is sent anything, since every
/// request carries the session token. `next` gives the following exchange to start, or null
/// when there are no more for now; `done` is told of each one as it ends and returns false to stop the run. `keepGoing`
/// is asked while exchanges run; false aborts the ones in flight (their answers get status 0). Returns once none is
/// in flight and `next` gave null.
class Batch
{
public:
    Batch(const Endpoint& endpoint, const Aws::Client::ClientConfiguration& configuration);

    void Run(size_t parallel, const std::function<std::unique_ptr<Exchange>()>& next,
             const std::function<bool(Exchange&)>& done, const std::function<bool()>& keepGoing);

    /// One exchange alone.
    Response Perform(Request request, const std::function<bool()>& keepGoing = {});

private:
    Endpoint m_endpoint;
    long m_connectTimeoutMs;
    long m_stallTimeoutMs;
};

/// What every client holds: whom it signs as, for which service and where it sends.
class Connection
{
public:
    Connection(Aws::Auth::AWSCredentials credentials, const Aws::Client::ClientConfiguration& configuration,
               const std::string& service);

    /// Signs `request` with the present time.
    void Sign(Request& request) const;
    /// Signs and sends one request, blocking until it has ended or `keepGoing`, asked while it runs, is false.
    Response Send(Request request, const std::function<bool()>& keepGoing = {}) const;

    const Endpoint& GetEndpoint() const { return m_endpoint; }
    const Aws::Client::ClientConfiguration& GetConfiguration() const { return m_configuration; }

private:
    Aws::Auth::AWSCredentials m_credentials;
    Aws::Client::ClientConfiguration m_configuration;
    std::string m_service;
    Endpoint m_endpoint;
};

/// The error of a failed answer: the name and message from an XML body (Errors/Error or Error) or from a JSON one
/// ("__type" after its "#", "message"), else the status; a transport failure is retryable, as are 5xx and 429.
Aws::Client::AWSError ErrorOf(const Response& response);
} // namespace AwsWire
