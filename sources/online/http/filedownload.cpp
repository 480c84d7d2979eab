#include "online/http/filedownload.h"

#include "online/backend.h"
#include "online/http/curlinstance.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtime.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace WebUtils
{
namespace
{
constexpr long k_connectSeconds = 5;
constexpr int64_t k_silenceMilliseconds = 20000;
constexpr long k_firstSuccess = 200, k_firstNonSuccess = 300;

struct Transfer
{
    FILE* file = nullptr;
    const std::function<void(int)>& progress;
    int64_t lastActivity = ZR::GetTimeMilliseconds();
    curl_off_t lastReceived = 0;

    static size_t OnData(char* bytes, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Transfer*>(user);
        return std::fwrite(bytes, size, count, self.file) * size;
    }

    static int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto& self = *static_cast<Transfer*>(user);
        const int64_t now = ZR::GetTimeMilliseconds();
        if (received != self.lastReceived)
        {
            self.lastReceived = received;
            self.lastActivity = now;
        }
        if (self.progress && total > 0)
            self.progress(static_cast<int>(std::lround(100.0 * received / total)));
        return now - self.lastActivity > k_silenceMilliseconds ? 1 : 0;
    }
};
} // namespace

bool DownloadToFile(const std::string& url, const boost::filesystem::path& target,
                    const std::function<void(int)>& progress)
{
    static const CurlInstance curl;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    ZR::FileReplacement replacement(target);
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(replacement.GetTemporaryPath().c_str(), "wb"),
                                                       std::fclose);
    if (!handle || !file)
    {
        QZERROR("Cannot download into %s", target.c_str());
        return false;
    }

    Transfer transfer{file.get(), progress};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, k_connectSeconds);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Tevoran");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Transfer::OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (const std::string anchors = Backend::GetTrustAnchorFile(); !anchors.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, anchors.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode result = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    const bool isWritten = std::fclose(file.release()) == 0;
    const bool isWhole = result == CURLE_OK && code >= k_firstSuccess && code < k_firstNonSuccess && isWritten;
    if (!isWhole)
    {
        QZWARNING("A download failed: %s, status %ld", curl_easy_strerror(result), code);
        return false;
    }
    return replacement.Commit();
}
} // namespace WebUtils
