#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace WebUtils
{
/// What the file transfers share: an http(s) handle that trusts the configured anchors and reports its progress,
/// and the rule that a transfer fails when no byte has moved for 20 s. Used on the calling thread only.
using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

/// Tells a transfer to go on until its byte count has stood still for too long.
class StallGuard
{
public:
    StallGuard();

    /// False once `bytes` has not changed for 20 s.
    bool KeepGoing(curl_off_t bytes);

private:
    int64_t m_lastActivity;
    curl_off_t m_lastBytes = 0;
};

/// What a transfer's libcurl callbacks share: the file, the caller's progress report and the stall guard.
template <typename Progress>
struct TransferState
{
    FILE* file = nullptr;
    const std::function<void(Progress)>& progress;
    StallGuard guard;

    /// The answer to libcurl's progress callback after `done` of `total` bytes: 0 to go on, 1 to abort a stalled
    /// transfer. The caller hears `toProgress(done, total)` once the total is known.
    template <typename ToProgress>
    int Report(curl_off_t done, curl_off_t total, ToProgress toProgress)
    {
        if (progress && total > 0)
            progress(toProgress(done, total));
        return guard.KeepGoing(done) ? 0 : 1;
    }
};

/// A handle for `url`, limited to http and https, with its connect time-out, the trust anchors of the settings and
/// `onProgress` called with `progressData`; null if libcurl could not make one.
CurlHandle OpenFileTransfer(const std::string& url, curl_xferinfo_callback onProgress, void* progressData);

/// Whether a transfer that `curl_easy_perform` ended with `result` ended without error and with a 2xx status. A
/// failure is logged with `what`.
bool HasEndedWell(CURL* handle, CURLcode result, const char* what);

/// Runs the transfer; `HasEndedWell`.
bool PerformFileTransfer(CURL* handle, const char* what);
} // namespace WebUtils
