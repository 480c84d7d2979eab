#include "online/http/urlrequest.h"

#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace WebUtils
{
namespace
{
/// Just the host: every other piece of an address may carry a password, a token or a signature.
std::string DescribeForLog(std::string_view url)
{
    if (const size_t scheme = url.find("://"); scheme != url.npos)
        url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    return std::string(url.substr(url.rfind('@') + 1));
}

UrlRequest::HeaderList MakeHeaderList(const std::vector<std::pair<std::string, std::string>>& headers)
{
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers)
    {
        // To libcurl "name:" means no such header, and "name;" an empty one.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        if (curl_slist* longer = curl_slist_append(list, line.c_str()))
            list = longer;
    }
    return {list, curl_slist_free_all};
}
} // namespace

struct UrlRequest::Record
{
    template <class Change>
    void Modify(const char* what, Change change)
    {
        const std::scoped_lock lock(mutex);
        if (status == RequestStatus::RUNNING)
            QZWARNING("Cannot modify %s of a running request [%s]", what, DescribeForLog(url).c_str());
        else
            change(*this);
    }

    /// Calls a copy, unlocked, so that a callback may replace itself and send the request again.
    template <class Callback, class Argument>
    bool Call(const Callback& stored, const Argument& argument)
    {
        std::unique_lock lock(mutex);
        const Callback callback = stored;
        lock.unlock();
        try
        {
            if (callback)
                callback(argument);
        }
        catch (const std::exception& error)
        {
            QZERROR("The callback of a request failed: %s", error.what());
        }
        catch (...)
        {
            QZERROR("The callback of a request failed");
        }
        return callback != nullptr;
    }

    std::atomic<RequestStatus> status = RequestStatus::READY;

    std::mutex mutex;
    std::string url;
    std::string data;
    Method method = NONE;
    std::vector<std::pair<std::string, std::string>> headers;
    std::function<void(UrlResponsePtr)> onFinished;
    std::function<void(int)> onProgress;
    std::function<void(double)> onSize;
};

UrlRequest::UrlRequest() : m_record(std::make_shared<Record>()) {}

void UrlRequest::SetUrl(const std::string& url)
{
    const std::scoped_lock lock(m_record->mutex);
    if (m_record->status == RequestStatus::RUNNING)
    {
        QZWARNING("Cannot modify url of a running request");
        return;
    }
    m_record->status = RequestStatus::READY;
    m_record->url = url;
}

void UrlRequest::SetMethod(Method method)
{
    m_record->Modify("method", [&](Record& record) { record.method = method; });
}

void UrlRequest::SetData(const std::string& data)
{
    m_record->Modify("data", [&](Record& record) { record.data = data; });
}

void UrlRequest::AddParameter(const std::string& key, const std::string& value)
{
    m_record->Modify("data",
                     [&](Record& record) { record.data += (record.data.empty() ? "" : "&") + key + "=" + value; });
}

void UrlRequest::ClearData() { SetData({}); }

void UrlRequest::AddHeader(const std::string& name, const std::string& value)
{
    m_record->Modify("headers", [&](Record& record) { record.headers.emplace_back(name, value); });
}

void UrlRequest::ClearHeaders()
{
    m_record->Modify("headers", [](Record& record) { record.headers.clear(); });
}

void UrlRequest::SetCallback(std::function<void(UrlResponsePtr)> callback)
{
    const std::scoped_lock lock(m_record->mutex);
    m_record->onFinished.swap(callback);
}

void UrlRequest::SetProgressCallback(std::function<void(int)> callback)
{
    const std::scoped_lock lock(m_record->mutex);
    m_record->onProgress.swap(callback);
}

void UrlRequest::SetSizeCallback(std::function<void(double)> callback)
{
    const std::scoped_lock lock(m_record->mutex);
    m_record->onSize.swap(callback);
}

RequestStatus UrlRequest::GetStatus() const { return m_record->status; }

void UrlRequest::SetStatus(RequestStatus status) { m_record->status = status; }

bool UrlRequest::ApplyTo(void* handle, HeaderList& headers) const
{
    const std::scoped_lock lock(m_record->mutex);
    const Record& record = *m_record;
    if (record.status != RequestStatus::READY)
    {
        QZWARNING("Request is not initialized properly");
        return false;
    }

    const bool hasQuery = record.method == GET && !record.data.empty();
    curl_easy_setopt(handle, CURLOPT_URL, (hasQuery ? record.url + "?" + record.data : record.url).c_str());
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, record.method == DELETE ? "DELETE" : nullptr);
    if (record.method == POST)
    {
        // Copied, because a cancelled request may be changed before its transfer has noticed.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(record.data.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, record.data.data());
    }
    else
    {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    headers = MakeHeaderList(record.headers);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    return true;
}

void UrlRequest::Finish(const UrlResponsePtr& response) const { m_record->Call(m_record->onFinished, response); }

void UrlRequest::ReportProgress(int percentage) const { m_record->Call(m_record->onProgress, percentage); }

bool UrlRequest::ReportSize(double bytes) const { return m_record->Call(m_record->onSize, bytes); }

bool UrlEncode(const std::string& in, std::string& out)
{
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$-_.+!*'(),";
    std::string encoded;
    for (const char byte : in)
        encoded +=
            plain.find(byte) != plain.npos ? std::string(1, byte) : ZR::Format("%%%02X", static_cast<uint8_t>(byte));
    out = std::move(encoded);
    return true;
}
} // namespace WebUtils
