#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Json
{
class Value;
}

namespace WebUtils
{
enum class RequestStatus : int32_t
{
    FAILED,
    READY,
    RUNNING,
    COMPLETE
};

/// The reply to one attempt at a request, held whole in memory. A connection fills it; the status may be asked at any
/// time, the rest once it is complete or has failed. A reply of 400 or above has failed, but keeps headers and body.
class UrlResponse
{
public:
    /// The HTTP status of a request that succeeded.
    static constexpr int k_httpOk = 200;

    RequestStatus GetStatus() const { return m_status; }
    bool IsComplete() const { return m_status == RequestStatus::COMPLETE; }
    bool HasFailed() const { return m_status == RequestStatus::FAILED; }

    /// The HTTP status of the final reply; 0 if none arrived.
    int GetResponseCode() const { return m_responseCode; }
    /// The value under exactly this spelling of the name, or null.
    const char* GetHeader(const char* name) const;

    /// Good for as long as the response lives.
    void GetData(const uint8_t*& bytes, size_t& count) const;
    void GetData(std::string& body) const { body = m_body; }
    const std::string& GetBody() const { return m_body; }
    /// Null unless the content type is JSON.
    Json::Value GetJson() const;

    void SetStatus(RequestStatus status) { m_status = status; }
    void SetResponseCode(int code) { m_responseCode = code; }
    void SetHeader(const std::string& name, const std::string& value) { m_headers[name] = value; }
    void AppendToBody(const char* bytes, size_t count) { m_body.append(bytes, count); }

private:
    std::string m_body;
    int m_responseCode = 0;
    std::map<std::string, std::string> m_headers;
    std::atomic<RequestStatus> m_status = RequestStatus::READY;
};

using UrlResponsePtr = std::shared_ptr<UrlResponse>;

/// Reads a JSON document that came from outside. False, with `root` null, for text that is not JSON or that nests
/// deeper than the reader allows, and `errors`, when given, saying what the fault was; it never throws.
bool ParseJson(std::string_view text, Json::Value& root, std::string* errors = nullptr);

/// `ParseJson` for a reader that keeps what it can: on false, `root` holds what was read before the fault.
bool ParseJsonPartly(std::string_view text, Json::Value& root, std::string* errors = nullptr);
} // namespace WebUtils
