#include "online/http/fileupload.h"

#include "online/http/filetransfer.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace WebUtils
{
namespace
{
struct Upload : TransferState<float>
{
    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        return std::fread(buffer, 1, size * count, static_cast<Upload*>(user)->file);
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        return static_cast<Upload*>(user)->Report(sent, total, [](curl_off_t done, curl_off_t all) {
            return static_cast<float>(done) / static_cast<float>(all);
        });
    }
};
} // namespace

bool UploadFromFile(const std::string& url, const boost::filesystem::path& path,
                    const std::vector<std::string>& headers, const std::function<void(float)>& progress)
{
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    boost::system::error_code error;
    const uintmax_t size = boost::filesystem::file_size(path, error);
    Upload upload{{file.get(), progress}};
    const CurlHandle handle = OpenFileTransfer(url, Upload::OnProgress, &upload);
    if (!handle || !file || error)
        return false;

    curl_slist* lines = nullptr;
    for (const std::string& header : headers)
        lines = curl_slist_append(lines, header.c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(lines, curl_slist_free_all);

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, Upload::OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return PerformFileTransfer(h, "An upload");
}
} // namespace WebUtils
