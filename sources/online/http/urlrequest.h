#pragma once

#include "online/http/urlresponse.h"

#include <functional>

struct curl_slist;

namespace WebUtils
{
/// One HTTP request. Copies share it and compare equal. Thread-safe; while it runs, changes to what it sends are
/// refused with a warning.
class UrlRequest
{
public:
    enum Method : int32_t
    {
        /// Sent as a GET without its data.
        NONE,
        GET,
        POST,
        DELETE
    };

    using HeaderList = std::shared_ptr<curl_slist>;

    UrlRequest();
    bool operator==(const UrlRequest&) const = default;

    /// Also makes a request that has ended ready to be sent again.
    void SetUrl(const std::string& url);
    void SetMethod(Method method);

    /// The query of a GET or the body of a POST. Nothing is encoded: see UrlEncode.
    void SetData(const std::string& data);
    void AddParameter(const std::string& key, const std::string& value);
    void ClearData();

    void AddHeader(const std::string& name, const std::string& value);
    void ClearHeaders();

    /// Called once for each time the request is queued, whatever comes of it: on a thread of the service, or on the
    /// thread that cancelled it while it still waited. It must not wait for another request.
    void SetCallback(std::function<void(UrlResponsePtr)> callback);
    /// Called during the transfer with the percentage downloaded.
    void SetProgressCallback(std::function<void(int)> callback);
    /// Turns the request into a question for the size: the transfer is abandoned once that is announced.
    void SetSizeCallback(std::function<void(double)> callback);

    RequestStatus GetStatus() const;
    void SetStatus(RequestStatus status);

    /// Sets address, method, data and headers on a libcurl handle, which borrows `headers`. False unless READY.
    bool ApplyTo(void* handle, HeaderList& headers) const;

    /// These call the callbacks, and log what they throw. ReportSize says whether there was one to call.
    void Finish(const UrlResponsePtr& response) const;
    void ReportProgress(int percentage) const;
    bool ReportSize(double bytes) const;

private:
    struct Record;

    std::shared_ptr<Record> m_record;
};

using UrlRequestPtr = std::shared_ptr<UrlRequest>;

/// Percent-encodes all but letters, digits and "$-_.+!*'(),". Always true.
bool UrlEncode(const std::string& in, std::string& out);
} // namespace WebUtils
