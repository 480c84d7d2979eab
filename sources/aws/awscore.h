#pragma once

#include <string>
#include <utility>

/// A small client of the cloud services this program uses: signed requests over libcurl to the compute, command and
/// storage services, and a transfer manager for storage. Only what the handlers in this folder need is here.
namespace Aws
{
/// Nothing to choose yet; kept so that start-up and shutdown read as a pair.
struct SDKOptions
{
};

/// Starts the layer: libcurl is initialised until the matching `ShutdownAPI`. Call from one thread, in pairs.
void InitAPI(const SDKOptions& options);
void ShutdownAPI(const SDKOptions& options);

namespace Auth
{
/// One set of temporary credentials. The secret and the session token are never logged.
class AWSCredentials
{
public:
    AWSCredentials() = default;
    AWSCredentials(std::string accessKeyId, std::string secretKey, std::string sessionToken = {})
        : m_accessKeyId(std::move(accessKeyId)),
          m_secretKey(std::move(secretKey)),
          m_sessionToken(std::move(sessionToken))
    {
    }

    const std::string& GetAWSAccessKeyId() const { return m_accessKeyId; }
    const std::string& GetAWSSecretKey() const { return m_secretKey; }
    const std::string& GetSessionToken() const { return m_sessionToken; }
    bool IsEmpty() const { return m_accessKeyId.empty() && m_secretKey.empty(); }

private:
    std::string m_accessKeyId;
    std::string m_secretKey;
    std::string m_sessionToken;
};
} // namespace Auth

namespace Client
{
struct ClientConfiguration
{
    std::string region = "us-east-1";
    /// "https://host[:port]" in place of the service's own host; empty for the service's.
    std::string endpointOverride;
    long connectTimeoutMs = 1000;
    /// A request ends once no byte has moved for this long.
    long requestTimeoutMs = 3000;
};

/// Why a request failed: the service's error name and message, or a transport failure (status 0).
class AWSError
{
public:
    AWSError() = default;
    AWSError(std::string exceptionName, std::string message, long responseCode, bool isRetryable)
        : m_exceptionName(std::move(exceptionName)),
          m_message(std::move(message)),
          m_responseCode(responseCode),
          m_isRetryable(isRetryable)
    {
    }

    const std::string& GetExceptionName() const { return m_exceptionName; }
    const std::string& GetMessage() const { return m_message; }
    /// The HTTP status, 0 if none arrived.
    long GetResponseCode() const { return m_responseCode; }
    /// False when the same request can never succeed: the service refused it, or a local file is missing.
    bool ShouldRetry() const { return m_isRetryable; }

private:
    std::string m_exceptionName;
    std::string m_message;
    long m_responseCode = 0;
    bool m_isRetryable = false;
};
} // namespace Client

/// A request's result or its error.
template <class Result>
class Outcome
{
public:
    Outcome(Result result) : m_result(std::move(result)), m_isSuccess(true) {}
    Outcome(Client::AWSError error) : m_error(std::move(error)) {}

    bool IsSuccess() const { return m_isSuccess; }
    const Result& GetResult() const { return m_result; }
    const Client::AWSError& GetError() const { return m_error; }

private:
    Result m_result{};
    Client::AWSError m_error;
    bool m_isSuccess = false;
};

/// For operations whose success carries nothing.
struct NoResult
{
};
} // namespace Aws
