/*
 * Makes the libcurl handles for the file transfers and judges how they ended. The caller adds its
 * own options to the handle from `OpenFileTransfer`, then runs it; the progress callback it passed
 * in is where `StallGuard` can abort a silent transfer.
 */
#include "online/http/filetransfer.h"

#include "online/backend.h"
#include "online/http/curlinstance.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtime.h"

namespace WebUtils
{
namespace
{
constexpr long k_connectSeconds = 5;
constexpr int64_t k_silenceMilliseconds = 20000;
constexpr long k_firstSuccess = 200, k_firstNonSuccess = 300;
} // namespace

StallGuard::StallGuard() : m_lastActivity(ZR::GetTimeMilliseconds()) {}

bool StallGuard::KeepGoing(curl_off_t bytes)
{
    const int64_t now = ZR::GetTimeMilliseconds();
    // Any change counts as activity. If the count last changed at 1000 ms, 21000 ms still goes on
    // and 21001 ms does not.
    if (bytes != m_lastBytes)
    {
        m_lastBytes = bytes;
        m_lastActivity = now;
    }
    return now - m_lastActivity <= k_silenceMilliseconds;
}

CurlHandle OpenFileTransfer(const std::string& url, curl_xferinfo_callback onProgress, void* progressData)
{
    // Made on the first call and kept until the process ends, so libcurl is not started and
    // cleaned up around each transfer.
    static const CurlInstance curl;
    CurlHandle handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return handle;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, k_connectSeconds);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, progressData);
    if (const std::string anchors = Backend::GetTrustAnchorFile(); !anchors.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, anchors.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    return handle;
}

bool PerformFileTransfer(CURL* handle, const char* what)
{
    return HasEndedWell(handle, curl_easy_perform(handle), what);
}

bool HasEndedWell(CURL* handle, CURLcode result, const char* what)
{
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    // libcurl ends a 404 reply with CURLE_OK here, so the status is tested too.
    if (result == CURLE_OK && code >= k_firstSuccess && code < k_firstNonSuccess)
        return true;
    QZWARNING("%s failed: %s, status %ld", what, curl_easy_strerror(result), code);
    return false;
}
} // namespace WebUtils
