#pragma once

#include "online/http/curlinstance.h"
#include "online/http/urlrequest.h"

#include <mutex>

namespace WebUtils
{
struct ConnectionSettings
{
    ConnectionSettings(unsigned int connectTimeout = 5, unsigned int timeout = 20, bool dumpRequest = true,
                       bool enableCompression = true, int maxConnections = 1, bool doRedirect = true,
                       std::string userAgent = "Tevoran");

    /// The seconds of silence after which a transfer is abandoned; 0 for no limit.
    unsigned int m_timeout;
    bool m_doRedirect;
    /// In seconds.
    unsigned int m_connectTimeout;
    /// Carried for scripts, like m_dumpRequest; no transfer reads either.
    unsigned int m_maxConnections;
    std::string m_userAgent;
    bool m_enableCompression;
    bool m_dumpRequest;
};

/// Runs one HTTP or HTTPS transfer at a time, with certificates verified. One thread attaches and runs; any other may
/// cancel and ask. Addresses and cookies are never logged.
class UrlConnection
{
public:
    enum class State : int32_t
    {
        ERROR,
        IDLE,
        RUNNING
    };

    enum class ErrorType : int32_t
    {
        SUCCESS,
        UNSUPPORTED_PROTOCOL,
        URL_MALFORMAT,
        TOO_MANY_REDIRECTS,
        COULDNT_RESOLVE_HOST,
        COULDNT_CONNECT,
        TIMEOUT,
        SSL_CONNECT_ERROR,
        CONNECTION_CANCELLED
    };

    UrlConnection(const ConnectionSettings& settings);
    ~UrlConnection();

    /// If it is refused, request and response have failed.
    bool AttachRequest(UrlRequest request, const UrlResponsePtr& response);
    /// Returns when the attached transfer has ended, and lets go of it.
    void RunRequest();
    /// Whether a transfer was running. It ends within about a second.
    bool CancelRequest();

    bool HasUrlRequestAttached(const UrlRequest& request) const;
    State GetState() const { return m_state; }
    /// Of the latest transfer that failed in one of the listed ways.
    ErrorType GetLastError() const { return m_lastError; }
    UrlResponsePtr GetResponse() const;
    /// These two describe the latest transfer, even after it has ended.
    int GetProgress() const { return m_percentage; }
    uint64_t GetReceivedDataSize() const { return m_received; }

private:
    struct TransferContext;

    void Configure(TransferContext& transfer);
    void ReportTransportError(int result);

    const CurlInstance m_curl;
    const ConnectionSettings m_settings;
    const std::unique_ptr<void, void (*)(void*)> m_handle;

    mutable std::mutex m_mutex;
    std::shared_ptr<TransferContext> m_transfer;
    std::atomic<State> m_state = State::ERROR;
    std::atomic<ErrorType> m_lastError = ErrorType::SUCCESS;
    std::atomic<int> m_percentage = 0;
    std::atomic<uint64_t> m_received = 0;
};

using UrlConnectionPtr = std::shared_ptr<UrlConnection>;
} // namespace WebUtils
