/*
 * Streams a reply's body into a temporary file and puts that file in the target's place only when
 * both the transfer and the closing of the file went well. The `Transfer` on the stack carries the
 * file, the progress report and the stall guard to libcurl's callbacks, which run on the calling
 * thread inside `PerformFileTransfer`.
 */
#include "online/http/filedownload.h"

#include "online/http/filetransfer.h"
#include "platform/files.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace WebUtils
{
namespace
{
struct Transfer : TransferState<int>
{
    /// The target is flushed before it replaces the old file; writing it back as it arrives overlaps that flush with
    /// the transfer.
    Platform::StreamWriteBack writeBack{file};

    static size_t OnData(char* bytes, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Transfer*>(user);
        // A short write, as on a full disk, returns fewer bytes than libcurl passed in, and
        // libcurl then ends the transfer with an error.
        const size_t written = std::fwrite(bytes, size, count, self.file) * size;
        self.writeBack.Advance(written);
        return written;
    }

    static int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
    {
        // 512 of 2048 bytes are reported as 25.
        return static_cast<Transfer*>(user)->Report(received, total, [](curl_off_t done, curl_off_t all) {
            return static_cast<int>(std::lround(100.0 * done / all));
        });
    }
};
} // namespace

bool DownloadToFile(const std::string& url, const boost::filesystem::path& target,
                    const std::function<void(int)>& progress)
{
    ZR::FileReplacement replacement(target);
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(replacement.GetTemporaryPath().c_str(), "wb"),
                                                       std::fclose);
    Transfer transfer{{file.get(), progress}};
    const CurlHandle handle = OpenFileTransfer(url, Transfer::OnProgress, &transfer);
    if (!handle || !file)
    {
        QZERROR("Cannot download into %s", target.c_str());
        return false;
    }

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Tevoran");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Transfer::OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    const bool isTransferred = PerformFileTransfer(h, "A download");
    // Closing writes out what stdio still buffers, so a write error may show only here, and it has
    // to come before the commit. `release` keeps the pointer from closing the file again.
    const bool isWritten = std::fclose(file.release()) == 0;
    if (!isWritten)
        QZWARNING("A download could not be written to %s", replacement.GetTemporaryPath().c_str());
    return isTransferred && isWritten && replacement.Commit();
}
} // namespace WebUtils
