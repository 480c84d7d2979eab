#include "online/http/fileupload.h"

#include "online/backend.h"
#include "online/http/curlinstance.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtime.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace WebUtils
{
namespace
{
constexpr long k_connectSeconds = 5;
constexpr int64_t k_silenceMilliseconds = 20000;
constexpr long k_firstSuccess = 200, k_firstNonSuccess = 300;

struct Upload
{
    FILE* file = nullptr;
    const std::function<void(float)>& progress;
    int64_t lastActivity = ZR::GetTimeMilliseconds();
    curl_off_t lastSent = 0;

    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        return std::fread(buffer, 1, size * count, static_cast<Upload*>(user)->file);
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        auto& self = *static_cast<Upload*>(user);
        const int64_t now = ZR::GetTimeMilliseconds();
        if (sent != self.lastSent)
        {
            self.lastSent = sent;
            self.lastActivity = now;
        }
        if (self.progress && total > 0)
            self.progress(static_cast<float>(sent) / static_cast<float>(total));
        return now - self.lastActivity > k_silenceMilliseconds ? 1 : 0;
    }
};
} // namespace

bool UploadFromFile(const std::string& url, const boost::filesystem::path& path,
                    const std::vector<std::string>& headers, const std::function<void(float)>& progress)
{
    static const CurlInstance curl;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    boost::system::error_code error;
    const uintmax_t size = boost::filesystem::file_size(path, error);
    if (!handle || !file || error)
        return false;

    curl_slist* lines = nullptr;
    for (const std::string& header : headers)
        lines = curl_slist_append(lines, header.c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(lines, curl_slist_free_all);

    Upload upload{file.get(), progress};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, k_connectSeconds);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, Upload::OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Upload::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &upload);
    if (const std::string anchors = Backend::GetTrustAnchorFile(); !anchors.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, anchors.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode result = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    if (result == CURLE_OK && code >= k_firstSuccess && code < k_firstNonSuccess)
        return true;
    QZWARNING("An upload failed: %s, status %ld", curl_easy_strerror(result), code);
    return false;
}
} // namespace WebUtils
