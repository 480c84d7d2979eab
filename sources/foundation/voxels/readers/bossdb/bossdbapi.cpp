/*
 * Asks the BossDB service for JSON documents and voxel cutouts, one blocking request at a time.
 * Every request goes through Get with a path usually built by MakePath, and no state is kept here
 * between calls. A failed document request is logged and gives an empty value, whereas a cutout is
 * retried while that may help and then ends in an exception.
 */
#include "foundation/voxels/readers/bossdb/bossdbapi.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/readers/readersupport.h"
#include "online/http/service.h"

#include <blosc.h>

using namespace std::chrono_literals;
using namespace WebUtils;
using Readers::Require;

namespace BossDB
{
namespace
{
constexpr int k_maxAttempts = 5;
constexpr auto k_pauseBetweenAttempts = 5s;
/// The service's own code for a cutout that is too large.
constexpr int k_requestTooLarge = 2000;

UrlResponsePtr Get(const std::string& path, const char* accept = nullptr)
{
    // A script may read volumes without starting the application, and so without loading the settings.
    const std::string address = ConfigManager::GetEarlyStringVariable("bossDBApiUrl", "https://api.bossdb.io/v1");
    const std::string token = ConfigManager::GetEarlyStringVariable("bossDBToken", "public");

    UrlRequest request;
    request.SetMethod(UrlRequest::GET);
    request.SetUrl(address + "/" + path);
    request.AddHeader("Authorization", "Token " + token);
    if (accept)
        request.AddHeader("Accept", accept);
    return Service::GetInstance().Fetch(request);
}

void LogRefusal(const UrlResponse& response)
{
    const auto message = GetMember<std::string>(response.GetJson(), "message");
    QZWARNING("%s", message.empty() ? "Not connected to a network or bad request" : message.c_str());
}

// Status 0 means that no answer came. Other codes below 500, such as 404, would fail in the same
// way again, so GetCutout gives up on them at once.
bool MaySucceedLater(int status)
{
    constexpr int noReply = 0, requestTimeout = 408, tooManyRequests = 429, firstServerError = 500;
    return status == noReply || status == requestTimeout || status == tooManyRequests || status >= firstServerError;
}

void PauseUnlessShutDown()
{
    // Sleeps in steps of 10 ms instead of 5 s at a stretch, so that a shutdown soon ends the wait
    // with an exception.
    const auto end = std::chrono::steady_clock::now() + k_pauseBetweenAttempts;
    do
    {
        Require(!Service::GetInstance().IsShutDown(), "The application is closing");
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
}

std::vector<uint8_t> Decompress(const std::string& chunk, size_t byteCount)
{
    size_t statedCount = 0;
    Require(blosc_cbuffer_validate(chunk.data(), chunk.size(), &statedCount) == 0, "A cutout is damaged");
    // The vector below has room for exactly byteCount bytes, so the size stated in the blosc
    // header must match before anything is unpacked.
    Require(statedCount == byteCount, "A cutout is not of the size that was asked for");
    std::vector<uint8_t> bytes(byteCount);
    Require(std::cmp_equal(blosc_decompress_ctx(chunk.data(), bytes.data(), byteCount, 1), byteCount),
            "A cutout is damaged");
    return bytes;
}
} // namespace

std::string MakePath(std::initializer_list<std::string> names)
{
    std::string path;
    for (const std::string& name : names)
    {
        std::string encoded;
        UrlEncode(name, encoded);
        // Plain dots would climb the path.
        if (name == "." || name == "..")
            encoded.replace(0, 1, "%2E");
        // The closing slash lets callers append one path to another as they are: {"coord", "a"}
        // gives "coord/a/".
        path += encoded + "/";
    }
    return path;
}

Json::Value GetDocument(const std::string& path)
{
    const UrlResponsePtr response = Get(path);
    if (response->IsComplete())
        return response->GetJson();
    LogRefusal(*response);
    return {};
}

std::vector<std::string> GetNames(const Json::Value& document, const char* member)
{
    std::vector<std::string> names;
    // Looking up a member by name is only valid on an object. Numbers are taken as text, nested
    // arrays and objects are skipped.
    if (document.isObject())
        for (const Json::Value& name : document[member])
            if (name.isConvertibleTo(Json::stringValue))
                names.push_back(name.asString());
    return names;
}

std::optional<std::vector<uint8_t>> GetCutout(const std::string& path, size_t byteCount)
{
    for (int attempt = 1;; ++attempt)
    {
        const UrlResponsePtr response = Get(path, "application/blosc");
        if (response->IsComplete())
            return Decompress(response->GetBody(), byteCount);
        // Tested before the refusal is logged or retried, because this is no failure: the caller
        // answers it by asking for smaller pieces.
        if (GetMember<int>(response->GetJson(), "code") == k_requestTooLarge)
            return std::nullopt;

        LogRefusal(*response);
        Require(MaySucceedLater(response->GetResponseCode()), "The service refuses a cutout");
        // At most five requests are made, with four pauses between them.
        Require(attempt < k_maxAttempts, "The service keeps failing");
        QZWARNING("BossDB request failed; retrying...");
        PauseUnlessShutDown();
    }
}
} // namespace BossDB
