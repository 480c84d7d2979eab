/*
 * Counts the living instances under a mutex, so that the first one starts libcurl and the last one
 * to go cleans it up.
 */
#include "online/http/curlinstance.h"

#include "zrframework/zrlog.h"

#include <curl/curl.h>

#include <mutex>

namespace
{
std::mutex s_mutex;
int s_useCount = 0;
} // namespace

CurlInstance::CurlInstance()
{
    const std::scoped_lock lock(s_mutex);
    if (s_useCount == 0)
    {
        Print(LogInfo, "Initialize Curl");
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        {
            QZERROR("Curl initialization failed");
            curl_global_cleanup();
            return;
        }
    }
    // Not reached when the start fails, so that instance's destructor leaves the count alone.
    ++s_useCount;
    m_isCounted = true;
}

CurlInstance::~CurlInstance()
{
    const std::scoped_lock lock(s_mutex);
    if (m_isCounted && --s_useCount == 0)
    {
        Print(LogInfo, "Destroy Curl");
        curl_global_cleanup();
    }
}
