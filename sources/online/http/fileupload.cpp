/*
 * Sends a file as the body of a PUT, which libcurl pulls in through `ReadFileChunk` while
 * `OnUploadProgress` reports and watches for a stall. The outcome is written to standard error and
 * then judged by `HasEndedWell`, so a reply outside 2xx still prints its speed but returns false.
 */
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
    static size_t ReadFileChunk(char* buffer, size_t size, size_t count, void* user)
    {
        // With an item size of 1 the result is a count of bytes; 0, at the end of the file, tells
        // libcurl that there is no more.
        return std::fread(buffer, 1, size * count, static_cast<Upload*>(user)->file);
    }

    // The download counts come first and are ignored; 512 of 2048 bytes sent give 0.25.
    static int OnUploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        return static_cast<Upload*>(user)->Report(sent, total, [](curl_off_t done, curl_off_t all) {
            return static_cast<float>(done) / static_cast<float>(all);
        });
    }
};

/// The upload's own account of how it went, on standard error.
void WriteTranscript(CURL* handle, CURLcode result)
{
    if (result != CURLE_OK)
    {
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(result));
        return;
    }
    curl_off_t bytesPerSecond = 0;
    double seconds = 0;
    curl_easy_getinfo(handle, CURLINFO_SPEED_UPLOAD_T, &bytesPerSecond);
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &seconds);
    std::fprintf(stderr, "Speed: %.3f bytes/sec during %.3f seconds\n", double(bytesPerSecond), seconds);
}
} // namespace

bool UploadFromFile(const std::string& url, const boost::filesystem::path& path,
                    const std::vector<std::string>& headers, const std::function<void(float)>& progress)
{
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    boost::system::error_code error;
    // With an error code passed in this does not throw; a missing file is caught by the test
    // below, before the size is used.
    const uintmax_t size = boost::filesystem::file_size(path, error);
    Upload upload{{file.get(), progress}};
    const CurlHandle handle = OpenFileTransfer(url, Upload::OnUploadProgress, &upload);
    if (!handle || !file || error)
        return false;

    curl_slist* lines = nullptr;
    for (const std::string& header : headers)
        lines = curl_slist_append(lines, header.c_str());
    // libcurl does not copy the list, so it must live until the transfer has ended.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(lines, curl_slist_free_all);

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, Upload::ReadFileChunk);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    const CURLcode result = curl_easy_perform(h);
    WriteTranscript(h, result);
    return HasEndedWell(h, result, "An upload");
}
} // namespace WebUtils
