/*
 * Runs one request at a time on a libcurl handle that is kept from request to request.
 * `AttachRequest` sets the handle up and stores a `TransferContext`, `RunRequest` then performs
 * the transfer on the calling thread, and the context's callbacks gather headers and body and
 * report progress. The mutex guards the state and the stored context but is not held during the
 * transfer, so another thread can cancel: that sets a flag, which the callbacks read to make
 * libcurl stop.
 */
#include "online/http/urlconnection.h"

#include "online/backend.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtime.h"

#include <curl/curl.h>

#include <cmath>
#include <vector>

namespace WebUtils
{
namespace
{
using ErrorType = UrlConnection::ErrorType;

constexpr long k_maxRedirects = 20;
constexpr long k_firstErrorCode = 400;

constexpr std::pair<CURLcode, ErrorType> k_errorTypes[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, ErrorType::UNSUPPORTED_PROTOCOL},
    {CURLE_URL_MALFORMAT, ErrorType::URL_MALFORMAT},
    {CURLE_TOO_MANY_REDIRECTS, ErrorType::TOO_MANY_REDIRECTS},
    {CURLE_COULDNT_RESOLVE_HOST, ErrorType::COULDNT_RESOLVE_HOST},
    {CURLE_COULDNT_CONNECT, ErrorType::COULDNT_CONNECT},
    {CURLE_OPERATION_TIMEDOUT, ErrorType::TIMEOUT},
    {CURLE_SSL_CONNECT_ERROR, ErrorType::SSL_CONNECT_ERROR},
    {CURLE_ABORTED_BY_CALLBACK, ErrorType::CONNECTION_CANCELLED}};

// Without the cast, a byte such as 0xC3 would be negative where char is signed, and count as
// blank.
bool IsBlank(char byte) { return static_cast<uint8_t>(byte) <= ' '; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits at the first colon, so "A: 10:30" stores "10:30" under "A". Lines without a colon, such
// as the status line, and headers with an empty name or value are left out.
void StoreHeader(std::string_view line, UrlResponse& response)
{
    const size_t colon = line.find(':');
    if (colon == line.npos)
        return;

    const std::string_view name = Trim(line.substr(0, colon));
    std::string_view value = line.substr(colon);
    while (!value.empty() && (value.front() == ':' || IsBlank(value.front())))
        value.remove_prefix(1);
    if (!name.empty() && !value.empty())
        response.SetHeader(std::string(name), std::string(value));
}

// A redirect address can carry a token in its query. The tests also catch "Content-Location" and
// "Set-Cookie2"; case is ignored, and a line without a colon is taken whole as the name.
bool MayHoldSecret(const std::string& headerLine)
{
    const std::string name = ZR::ToLower(headerLine.substr(0, headerLine.find(':')));
    return name.starts_with("set-cookie") || name.ends_with("location");
}
} // namespace

ConnectionSettings::ConnectionSettings(unsigned int connectTimeout, unsigned int timeout, bool dumpRequest,
                                       bool enableCompression, int maxConnections, bool doRedirect,
                                       std::string userAgent)
    : m_timeout(timeout),
      m_doRedirect(doRedirect),
      m_connectTimeout(connectTimeout),
      m_maxConnections(maxConnections),
      m_userAgent(std::move(userAgent)),
      m_enableCompression(enableCompression),
      m_dumpRequest(dumpRequest)
{
}

/// An attached request, and libcurl's callbacks while it runs.
struct UrlConnection::TransferContext
{
    TransferContext(UrlConnection& connection, UrlRequest request, UrlResponsePtr response)
        : connection(connection), request(std::move(request)), response(std::move(response))
    {
    }

    /// Notes that bytes have arrived; false once the request is cancelled.
    bool KeepsGoing()
    {
        // Restarts the silence that `OnProgress` measures.
        lastActivity = ZR::GetTimeMilliseconds();
        return !isCancelled;
    }

    static size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<TransferContext*>(user);
        // Taking fewer bytes than libcurl offered makes it end the transfer with an error.
        if (!self.KeepsGoing())
            return 0;

        // A status line starts another reply, after a redirect or an interim one.
        const std::string_view line = Trim({bytes, size * count});
        if (line.starts_with("HTTP"))
            self.headerLines.clear();
        self.headerLines.emplace_back(line);
        return size * count;
    }

    static size_t OnWriteData(char* bytes, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<TransferContext*>(user);
        if (!self.KeepsGoing())
            return 0;
        // An exception must not pass through libcurl, which is C, so a body too large for memory
        // ends the transfer instead.
        try
        {
            self.response->AppendToBody(bytes, size * count);
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
        self.connection.m_received += size * count;
        return size * count;
    }

    /// Anything but zero abandons the transfer.
    static int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto& self = *static_cast<TransferContext*>(user);
        if (self.isCancelled)
            return -1;

        // 1 of 3 bytes gives 33; an unknown length, which libcurl passes as 0, gives 0.
        const int percentage = total != 0 ? static_cast<int>(std::lround(100.0 * received / total)) : 0;
        self.connection.m_percentage = percentage;
        self.request.ReportProgress(percentage);
        // A true answer from `ReportSize` abandons the transfer, as a cancel does.
        if (total != 0 && self.request.ReportSize(static_cast<double>(total)))
            return -1;

        // The limit is on silence, not on the whole transfer, and 0 turns it off. Widened before
        // multiplying, as 5000000 seconds in milliseconds would overflow 32 bits. libcurl reports
        // this stop with the same code as a cancel, CURLE_ABORTED_BY_CALLBACK.
        const int64_t limit = int64_t{self.connection.m_settings.m_timeout} * 1000;
        return limit != 0 && ZR::GetTimeMilliseconds() - self.lastActivity > limit ? -1 : 0;
    }

    /// Whether the server granted the request.
    bool TakeReply(void* handle) const
    {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        response->SetResponseCode(static_cast<int>(code));
        for (const std::string& line : headerLines)
            StoreHeader(line, *response);
        // Statuses below 400 pass, so a 302 that is not followed or a 304 counts as granted.
        if (code < k_firstErrorCode)
            return true;

        QZWARNING("Server returned error: [%ld]", code);
        for (const std::string& line : headerLines)
            if (!MayHoldSecret(line))
                Print(LogInfo, "%s", line.c_str());
        return false;
    }

    UrlConnection& connection;
    UrlRequest request;
    UrlResponsePtr response;
    // Filled by `ApplyTo` and kept here until the run ends, since libcurl does not copy the header
    // list it is given.
    UrlRequest::HeaderList requestHeaders;
    std::vector<std::string> headerLines;
    // Atomic, because a cancel sets it from another thread while the callbacks read it without the
    // mutex.
    std::atomic<bool> isCancelled = false;
    int64_t lastActivity = 0;
};

// If libcurl could not be started or gives no handle, the handle stays null and each
// `AttachRequest` is refused.
UrlConnection::UrlConnection(const ConnectionSettings& settings)
    : m_settings(settings), m_handle(m_curl.Valid() ? curl_easy_init() : nullptr, curl_easy_cleanup)
{
}

UrlConnection::~UrlConnection() = default;

bool UrlConnection::AttachRequest(UrlRequest request, const UrlResponsePtr& response)
{
    const auto refuse = [&] {
        request.SetStatus(RequestStatus::FAILED);
        if (response)
            response->SetStatus(RequestStatus::FAILED);
        return false;
    };

    const std::scoped_lock lock(m_mutex);
    if (m_state == State::RUNNING)
    {
        QZWARNING("Cannot run request, as connection still running");
        return refuse();
    }

    m_transfer.reset();
    m_percentage = 0;
    m_received = 0;
    // Stored in `m_transfer` only when all has gone well, so after a refusal `RunRequest` finds
    // nothing to run. The handle gets the context's address, which stays the same when the pointer
    // is stored.
    const auto transfer = std::make_shared<TransferContext>(*this, request, response);
    request.AddHeader("User-Agent", m_settings.m_userAgent);
    if (m_handle)
        Configure(*transfer);
    // `ApplyTo` has to follow `Configure`, whose reset would wipe the options it sets.
    if (!m_handle || !response || !request.ApplyTo(m_handle.get(), transfer->requestHeaders))
    {
        QZWARNING("failed to run request");
        m_state = State::ERROR;
        return refuse();
    }

    m_transfer = transfer;
    request.SetStatus(RequestStatus::RUNNING);
    response->SetStatus(RequestStatus::RUNNING);
    m_state = State::RUNNING;
    return true;
}

void UrlConnection::Configure(TransferContext& transfer)
{
    // Forgets the previous request's options, but keeps its open connections.
    CURL* handle = m_handle.get();
    curl_easy_reset(handle);

    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, TransferContext::OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, TransferContext::OnWriteData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, TransferContext::OnHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, long{m_settings.m_doRedirect});
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, k_maxRedirects);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, m_settings.m_enableCompression ? "" : nullptr);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long{m_settings.m_connectTimeout});

    if (const std::string anchors = Backend::GetTrustAnchorFile(); !anchors.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, anchors.c_str());
    const CURLcode verifyPeer = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    QZASSERT(verifyPeer == CURLE_OK, "Curl peer verification failed.");
    const CURLcode verifyHost = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    QZASSERT(verifyHost == CURLE_OK, "Curl host verification failed.");
}

void UrlConnection::RunRequest()
{
    std::unique_lock lock(m_mutex);
    // This copy keeps the context alive for libcurl, which holds only its bare address, while the
    // mutex is free for `CancelRequest`.
    const std::shared_ptr<TransferContext> transfer = m_transfer;
    lock.unlock();
    if (!transfer)
        return;

    transfer->lastActivity = ZR::GetTimeMilliseconds();
    // A cancel between attach and run ends the request without touching the network.
    const CURLcode result = transfer->isCancelled ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(m_handle.get());
    if (result != CURLE_OK)
        ReportTransportError(result);
    const bool isGranted = result == CURLE_OK && transfer->TakeReply(m_handle.get());

    // A cancelled request has failed already, and may since have been sent again.
    lock.lock();
    // Read again under the mutex that `CancelRequest` takes: a cancel may have come after the last
    // callback, and then even a whole reply ends as failed.
    const bool isCancelled = transfer->isCancelled;
    const RequestStatus status = isGranted && !isCancelled ? RequestStatus::COMPLETE : RequestStatus::FAILED;
    if (!isCancelled)
        transfer->request.SetStatus(status);
    transfer->response->SetStatus(status);
    // A 404 leaves the connection idle though its request fails; here only a transport error or a
    // cancel gives ERROR.
    m_state = result == CURLE_OK && !isCancelled ? State::IDLE : State::ERROR;
    m_transfer.reset();
    lock.unlock();
}

void UrlConnection::ReportTransportError(int result)
{
    QZWARNING("Request ended with error : [%d] %s", result, curl_easy_strerror(static_cast<CURLcode>(result)));
    // A code that is not in the table leaves the last error as it was.
    for (const auto& [code, type] : k_errorTypes)
        if (code == result)
            m_lastError = type;
}

bool UrlConnection::CancelRequest()
{
    const std::scoped_lock lock(m_mutex);
    if (m_state != State::RUNNING)
        return false;

    // The transfer itself goes on until its next callback sees the flag, and `RunRequest` then
    // settles the response. The progress callback comes about once a second even when no bytes
    // move.
    m_transfer->isCancelled = true;
    m_transfer->request.SetStatus(RequestStatus::FAILED);
    m_state = State::ERROR;
    return true;
}

bool UrlConnection::HasUrlRequestAttached(const UrlRequest& request) const
{
    const std::scoped_lock lock(m_mutex);
    return m_transfer && m_transfer->request == request;
}

UrlResponsePtr UrlConnection::GetResponse() const
{
    const std::scoped_lock lock(m_mutex);
    // Null before an attach and again once `RunRequest` has ended, so a caller that needs the
    // response later must keep it.
    return m_transfer ? m_transfer->response : nullptr;
}
} // namespace WebUtils
