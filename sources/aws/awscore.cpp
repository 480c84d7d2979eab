#include "aws/awscore.h"

#include "online/http/curlinstance.h"

#include <memory>
#include <mutex>

namespace Aws
{
namespace
{
std::mutex s_mutex;
std::unique_ptr<CurlInstance> s_curl;
} // namespace

void InitAPI(const SDKOptions&)
{
    const std::scoped_lock lock(s_mutex);
    if (!s_curl)
        s_curl = std::make_unique<CurlInstance>();
}

void ShutdownAPI(const SDKOptions&)
{
    const std::scoped_lock lock(s_mutex);
    s_curl.reset();
}
} // namespace Aws
