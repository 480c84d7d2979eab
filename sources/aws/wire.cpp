/*
 * Signs HTTP requests, runs them through libcurl and turns failed answers into errors. Connection
 * signs a request, and Batch wraps it in an Exchange, opens a curl handle for it and drives all
 * running handles from the calling thread through one multi handle. While curl runs, the callbacks
 * fill the Exchange's response or feed its sink; Finish then settles the status before the
 * caller's `done` sees the result. Signing comes last before sending, because the signature covers
 * the method, path, query, headers and body, and changing one of them afterwards invalidates it.
 */
#include "aws/wire.h"

#include "online/http/filetransfer.h"
#include "online/http/urlresponse.h"
#include "zrframework/zrlog.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <set>

namespace AwsWire
{
namespace
{
constexpr const char* k_algorithm = "AWS4-HMAC-SHA256";
constexpr const char* k_storageService = "s3";
// Longest sleep between two looks at `keepGoing`, so a cancel is noticed within about a tenth of a
// second even when no bytes move.
constexpr int k_pollMilliseconds = 100;
constexpr const char* k_encryptedScheme = "https://";

/// Error names that mean "not now" rather than "never".
const std::set<std::string> k_slowDownErrors = {"Throttling", "ThrottlingException", "RequestLimitExceeded",
                                                "SlowDown"};

// High four bits first, so the byte 175 gives "af". Digits must be lower case, since this text is
// itself hashed and compared as part of the signature.
std::string Hex(const unsigned char* bytes, size_t count)
{
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
    {
        hex += k_digits[bytes[i] >> 4];
        hex += k_digits[bytes[i] & 15];
    }
    return hex;
}

// Returns the 32 raw bytes rather than hex, because Sign uses each result as the next key. They
// may contain zeros, so the string is built from an explicit length.
std::string Hmac(const std::string& key, const std::string& message)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest.data(), &length);
    return {reinterpret_cast<const char*>(digest.data()), length};
}

std::string FormatTime(std::time_t now, const char* format)
{
    std::tm utc{};
    // gmtime_r writes to the local struct, so threads signing at the same time do not share
    // gmtime's static buffer.
    gmtime_r(&now, &utc);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), format, &utc);
    return text.data();
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Blank text leaves here, so the search from the end below is sure to find a character at or
    // after `first`.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string text)
{
    // Takes unsigned char because tolower is undefined for negative values, which bytes above 127
    // would be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

/// Names and values encoded, sorted by name and then value, as both signing and sending want them.
std::vector<std::pair<std::string, std::string>> EncodedQuery(const Request& request)
{
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [name, value] : request.query)
        encoded.emplace_back(UriEncode(name), UriEncode(value));
    // Sorting has to follow encoding, as the order can differ: raw "a-" comes before "a/", but
    // encoded "a%2F" comes before "a-".
    std::sort(encoded.begin(), encoded.end());
    return encoded;
}

// Keeps the "=" even for an empty value: a name "uploads" is signed as "uploads=", though
// SentQuery sends just "uploads".
std::string CanonicalQuery(const Request& request)
{
    std::string query;
    for (const auto& [name, value] : EncodedQuery(request))
        query += (query.empty() ? "" : "&") + name + "=" + value;
    return query;
}

std::string SentQuery(const Request& request)
{
    std::string query;
    for (const auto& [name, value] : EncodedQuery(request))
        query += (query.empty() ? "?" : "&") + name + (value.empty() ? "" : "=" + value);
    return query;
}

// Relies on std::map iterating in name order, as does the header block in CanonicalRequest, so the
// two lists agree. A name with capitals would sort differently and spoil the signature.
std::string SignedHeaderNames(const Request& request)
{
    std::string names;
    for (const auto& [name, value] : request.headers)
        names += (names.empty() ? "" : ";") + name;
    return names;
}

// A hash already in the headers wins. Sign sets it for storage before building the canonical form,
// so that body is hashed once and the header and the signature cannot disagree.
std::string PayloadHash(const Request& request)
{
    const auto stated = request.headers.find("x-amz-content-sha256");
    return stated != request.headers.end() ? stated->second : Sha256Hex(request.body);
}

/// One exchange's curl handle and what it has read so far.
struct Transfer
{
    // Declared first so that it is destroyed last, after the curl handle that borrows the request
    // body.
    std::unique_ptr<Exchange> exchange;
    WebUtils::CurlHandle handle{nullptr, curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{nullptr, curl_slist_free_all};
    std::string url;
    // Lets Finish tell a sink's refusal from curl's other write failures.
    bool isRefusedBySink = false;
};

// Called by curl once per header line, with no terminating zero. For "ETag: abc\r\n" the colon is
// at 4 and the last kept character at 8, so four characters, " abc", are taken and trimmed to
// "abc".
size_t OnHeader(char* bytes, size_t size, size_t count, void* data)
{
    auto& transfer = *static_cast<Transfer*>(data);
    const std::string line(bytes, size * count);
    // A status line begins a new header block, as after an interim 1xx answer; headers of the
    // earlier block must not leak into the final one.
    if (line.rfind("HTTP/", 0) == 0)
        transfer.exchange->response.headers.clear();
    else if (const size_t colon = line.find(':'); colon != std::string::npos)
        transfer.exchange->response.headers[Lower(line.substr(0, colon))] =
            Trim(line.substr(colon + 1, line.find_last_not_of("\r\n") - colon));
    return size * count;
}

size_t OnBody(char* bytes, size_t size, size_t count, void* data)
{
    auto& transfer = *static_cast<Transfer*>(data);
    Exchange& exchange = *transfer.exchange;
    long status = 0;
    // The status is known by now because headers precede the body. An error body bypasses the
    // sink, so it cannot end up in the stored data and ErrorOf can still read it.
    curl_easy_getinfo(transfer.handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (exchange.sink && status >= 200 && status < 300)
    {
        if (!exchange.sink(bytes, size * count))
        {
            transfer.isRefusedBySink = true;
            // Returning fewer bytes than were offered makes curl end the transfer with a write
            // error.
            return 0;
        }
    }
    else
        exchange.response.body.append(bytes, size * count);
    return size * count;
}

// Runs inside curl_multi_perform on Run's own thread, so `bytesMoved` needs no lock when
// `keepGoing` reads it. It returns 0 throughout; cancelling is left to Run.
int OnProgress(void* data, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    static_cast<Transfer*>(data)->exchange->bytesMoved = downloaded + uploaded;
    return 0;
}

// Returns a Transfer even when no curl handle could be made, so Run can report that failure
// through `done` like the others. Curl keeps the Transfer's address as callback data, which is why
// it lives on the heap and must not be moved.
std::unique_ptr<Transfer> Open(std::unique_ptr<Exchange> exchange, const Endpoint& endpoint, long connectMs,
                               long stallMs)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->exchange = std::move(exchange);
    const Request& request = transfer->exchange->request;
    transfer->url = endpoint.origin + endpoint.pathPrefix + request.path + SentQuery(request);
    transfer->handle = WebUtils::OpenFileTransfer(transfer->url, OnProgress, transfer.get());
    CURL* handle = transfer->handle.get();
    if (!handle)
        return transfer;

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    // Neither a default content type nor a wait for "100 Continue".
    if (!request.headers.contains("content-type"))
        list = curl_slist_append(list, "Content-Type:");
    // A name with nothing after its colon makes libcurl leave out the header it would add itself.
    list = curl_slist_append(list, "Expect:");
    // Curl only borrows the list, so the Transfer owns it while the handle is in use.
    transfer->headers.reset(list);

    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    // Without this curl would collapse "/../" and "/./" in a key, and the path sent would no
    // longer be the path signed.
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above, ends a transfer that stays below one byte per second for this
    // long. Whole seconds only: 2500 ms becomes 2, and 500 ms is raised to 1 because 0 would
    // switch the check off.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, stallMs / 1000));
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(handle, CURLOPT_PRIVATE, transfer.get());
    // Naming HEAD as a custom method instead would leave curl waiting for a body that the answer
    // announces but does not carry.
    if (request.method == "HEAD")
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET")
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "POST" || request.method == "PUT")
    {
        // The size is stated because the body may hold zero bytes. Curl does not copy the body, so
        // the request must stay unchanged in the Exchange until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    }
    return transfer;
}

void Finish(Transfer& transfer, CURLcode result)
{
    Response& response = transfer.exchange->response;
    if (result == CURLE_UNSUPPORTED_PROTOCOL)
    {
        response.isRefused = true;
        response.transportError = "the cloud is reached over https only";
        return;
    }
    // An answer cut off midway counts as no answer, even if its headers said 200. A sink may
    // already have taken part of the body by then.
    if (result != CURLE_OK)
    {
        response.status = 0;
        response.transportError =
            transfer.isRefusedBySink ? "the answer could not be stored" : curl_easy_strerror(result);
        return;
    }
    curl_easy_getinfo(transfer.handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
}

std::string ChildText(const pugi::xml_node& node, const char* name) { return node.child(name).text().as_string(); }
} // namespace

Endpoint MakeEndpoint(const Aws::Client::ClientConfiguration& configuration, const std::string& service)
{
    if (configuration.endpointOverride.empty())
    {
        const std::string host = service + "." + configuration.region + ".amazonaws.com";
        return {"https://" + host, host, ""};
    }
    const std::string& address = configuration.endpointOverride;
    const size_t authority = address.find("://");
    const size_t start = authority == std::string::npos ? 0 : authority + 3;
    const size_t path = address.find('/', start);
    Endpoint endpoint{address.substr(0, path), address.substr(start, path - start), ""};
    if (path != std::string::npos)
        endpoint.pathPrefix = address.substr(path, address.find_last_not_of('/') + 1 - path);
    return endpoint;
}

// Works byte by byte: a space (32) becomes "%20", and a UTF-8 character becomes one triplet per
// byte. Hex is upper case here, unlike in Hex, as the signature rules require. "/" is encoded too,
// so object keys go through EncodeKey.
std::string UriEncode(const std::string& text)
{
    static constexpr char k_digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            encoded += static_cast<char>(c);
        else
            encoded += {'%', k_digits[c >> 4], k_digits[c & 15]};
    }
    return encoded;
}

// "a b/c" becomes "a%20b/c". Empty segments survive, so "a//b" stays a different key from "a/b".
std::string EncodeKey(const std::string& key)
{
    std::string encoded;
    size_t start = 0;
    for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', start))
    {
        encoded += UriEncode(key.substr(start, slash - start)) + "/";
        start = slash + 1;
    }
    return encoded + UriEncode(key.substr(start));
}

std::string Sha256Hex(const std::string& bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return Hex(digest.data(), length);
}

// Each header line ends in a newline and one more follows, producing the blank line the format
// demands. The prefix is included because the server sees it as part of the path.
std::string CanonicalRequest(const Request& request, const Endpoint& endpoint)
{
    std::string headers;
    for (const auto& [name, value] : request.headers)
        headers += name + ":" + Trim(value) + "\n";
    return request.method + "\n" + endpoint.pathPrefix + request.path + "\n" + CanonicalQuery(request) + "\n" +
           headers + "\n" + SignedHeaderNames(request) + "\n" + PayloadHash(request);
}

void Sign(Request& request, const Endpoint& endpoint, const Aws::Auth::AWSCredentials& credentials,
          const std::string& region, const std::string& service, std::time_t now)
{
    const std::string date = FormatTime(now, "%Y%m%d");
    const std::string timestamp = FormatTime(now, "%Y%m%dT%H%M%SZ");
    // A request signed before would otherwise carry its old signature into the new set of signed
    // headers.
    request.headers.erase("authorization");
    request.headers["host"] = endpoint.host;
    request.headers["x-amz-date"] = timestamp;
    if (!credentials.GetSessionToken().empty())
        request.headers["x-amz-security-token"] = credentials.GetSessionToken();
    if (service == k_storageService)
        request.headers["x-amz-content-sha256"] = Sha256Hex(request.body);

    const std::string scope = date + "/" + region + "/" + service + "/aws4_request";
    const std::string toSign = std::string(k_algorithm) + "\n" + timestamp + "\n" + scope + "\n" +
                               Sha256Hex(CanonicalRequest(request, endpoint));
    // Each HMAC result keys the next, in the order date, region, service and "aws4_request";
    // `scope` has to list the same parts in the same order.
    std::string key = Hmac("AWS4" + credentials.GetAWSSecretKey(), date);
    for (const std::string& part : {region, service, std::string("aws4_request")})
        key = Hmac(key, part);
    const std::string signature = Hmac(key, toSign);
    // The right side is evaluated before the map entry is created, so "authorization" is not among
    // the signed names listed here.
    request.headers["authorization"] = std::string(k_algorithm) + " Credential=" + credentials.GetAWSAccessKeyId() +
                                       "/" + scope + ", SignedHeaders=" + SignedHeaderNames(request) + ", Signature=" +
                                       Hex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
}

Batch::Batch(const Endpoint& endpoint, const Aws::Client::ClientConfiguration& configuration)
    : m_endpoint(endpoint),
      m_connectTimeoutMs(configuration.connectTimeoutMs),
      m_stallTimeoutMs(configuration.requestTimeoutMs)
{
}

// Once `done` returns false no further exchange starts, but those in flight still run to their end
// and are reported. Only `keepGoing` cuts them short.
void Batch::Run(size_t parallel, const std::function<std::unique_ptr<Exchange>()>& next,
                const std::function<bool(Exchange&)>& done, const std::function<bool()>& keepGoing)
{
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    std::vector<std::unique_ptr<Transfer>> running;
    bool isStopped = false;
    // The order matters: the handle leaves the multi handle before it is destroyed, and `done`
    // runs while the Exchange still exists. The last step destroys the Transfer, so callers must
    // not touch the pointer afterwards.
    const auto end = [&](Transfer* transfer, CURLcode result) {
        curl_multi_remove_handle(multi.get(), transfer->handle.get());
        Finish(*transfer, result);
        if (!done(*transfer->exchange))
            isStopped = true;
        std::erase_if(running, [&](const auto& held) { return held.get() == transfer; });
    };
    // An exchange that fails at once frees its slot within the same loop, so `next` is asked again
    // straight away. After a null, `next` is asked again on the following turn of the main loop.
    const auto fill = [&] {
        while (!isStopped && running.size() < parallel)
        {
            std::unique_ptr<Exchange> exchange = next();
            if (!exchange)
                return;
            running.push_back(Open(std::move(exchange), m_endpoint, m_connectTimeoutMs, m_stallTimeoutMs));
            Transfer* transfer = running.back().get();
            if (!m_endpoint.origin.starts_with(k_encryptedScheme))
                end(transfer, CURLE_UNSUPPORTED_PROTOCOL);
            else if (!transfer->handle || !multi ||
                     curl_multi_add_handle(multi.get(), transfer->handle.get()) != CURLM_OK)
                end(transfer, CURLE_FAILED_INIT);
        }
    };

    fill();
    while (!running.empty())
    {
        if (!keepGoing())
        {
            // Pointers are copied first because `end` erases from `running`, which would upset a
            // loop over it.
            std::vector<Transfer*> inFlight;
            for (const auto& held : running)
                inFlight.push_back(held.get());
            for (Transfer* transfer : inFlight)
                end(transfer, CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        int active = 0;
        curl_multi_perform(multi.get(), &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // The result is passed by value since removing the handle invalidates `message`.
            end(transfer, message->data.result);
        }
        fill();
        if (!running.empty())
            curl_multi_poll(multi.get(), nullptr, 0, k_pollMilliseconds, nullptr);
    }
}

// Moving the exchange out leaves a null pointer, so the second call of `next` reports that there
// is nothing more. The response is moved out inside `done` because the exchange is destroyed right
// after. A missing `keepGoing` counts as true, as Run calls it unchecked.
Response Batch::Perform(Request request, const std::function<bool()>& keepGoing)
{
    auto exchange = std::make_unique<Exchange>();
    exchange->request = std::move(request);
    Response response;
    Run(
        1, [&] { return std::move(exchange); },
        [&](Exchange& finished) {
            response = std::move(finished.response);
            return true;
        },
        [&] { return !keepGoing || keepGoing(); });
    return response;
}

Connection::Connection(Aws::Auth::AWSCredentials credentials, const Aws::Client::ClientConfiguration& configuration,
                       const std::string& service)
    : m_credentials(std::move(credentials)),
      m_configuration(configuration),
      m_service(service),
      m_endpoint(MakeEndpoint(configuration, service))
{
}

void Connection::Sign(Request& request) const
{
    AwsWire::Sign(request, m_endpoint, m_credentials, m_configuration.region, m_service, std::time(nullptr));
}

Response Connection::Send(Request request, const std::function<bool()>& keepGoing) const
{
    Sign(request);
    return Batch(m_endpoint, m_configuration).Perform(std::move(request), keepGoing);
}

Aws::Client::AWSError ErrorOf(const Response& response)
{
    // A refused address is not retryable, since trying again would meet the same refusal.
    if (response.status == 0)
        return {"NetworkError", response.transportError, 0, !response.isRefused};

    std::string name;
    std::string message;
    pugi::xml_document xml;
    Json::Value json;
    // A JSON or empty body has no XML element, so pugixml reports failure and the JSON branch gets
    // its turn. Missing nodes yield empty strings, which the defaults further down replace.
    if (xml.load_buffer(response.body.data(), response.body.size()))
    {
        pugi::xml_node error = xml.child("Error");
        if (!error)
            error = xml.child("Response").child("Errors").child("Error");
        name = ChildText(error, "Code");
        message = ChildText(error, "Message");
    }
    else if (WebUtils::ParseJson(response.body, json) && json.isObject())
    {
        const std::string type = json.get("__type", "").isString() ? json["__type"].asString() : "";
        // "a#b" gives "b". With no "#", find returns npos, adding 1 wraps to 0 and the whole text
        // is kept.
        name = type.substr(type.find('#') + 1);
        for (const char* member : {"message", "Message"})
            if (json.get(member, "").isString() && message.empty())
                message = json[member].asString();
    }
    if (name.empty())
        name = "HTTP " + std::to_string(response.status);
    if (message.empty())
        message = "the service answered " + std::to_string(response.status);
    // The name is checked as well as the status because throttling can arrive as a 400, which
    // would otherwise count as final.
    const bool isRetryable = response.status >= 500 || response.status == 429 || k_slowDownErrors.contains(name);
    return {name, message, response.status, isRetryable};
}
} // namespace AwsWire
