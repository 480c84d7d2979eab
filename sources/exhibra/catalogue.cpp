/*
 * Talks to a web catalogue of entries: submits, deletes, publishes, reads and downloads them.
 * Addresses are built from the paths in m_kind and a configured base, and an empty base makes an
 * operation fail before its request is sent. Send handles plain requests, while SendAuthorised
 * adds the token that deleting and publishing carry. Failures come back as false, an empty string
 * or a null JSON value. Sizes travel in megabytes: CreateEntry writes them as text and
 * ReadDataSize accepts text or a number.
 */
#include "exhibra/catalogue.h"

#include "common/base64.h"
#include "online/http/filedownload.h"
#include "online/http/service.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrstrings.h"

#include <json/value.h>
#include <json/writer.h>

#include <atomic>
#include <clocale>
#include <mutex>

namespace
{
constexpr double k_bytesPerMegabyte = 1e6;

using Method = WebUtils::UrlRequest::Method;

/// Spaces as "%20"; nothing else is encoded.
std::string EncodeSpaces(const std::string& url)
{
    // An address that already contains "%20" passes through unchanged, so encoding it twice does
    // no harm.
    std::string encoded;
    for (const char c : url)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return encoded;
}

WebUtils::UrlResponsePtr Send(Method method, const std::string& url, const std::string& body = {})
{
    WebUtils::UrlRequest request;
    request.SetMethod(method);
    request.SetUrl(url);
    // Without a body no data is set on the request at all.
    if (!body.empty())
        request.SetData(body);
    return WebUtils::Service::GetInstance().Fetch(request);
}

/// The size that an address announces, without fetching its body; 0 if it announces none.
double ProbeSize(const std::string& url)
{
    struct Probe
    {
        std::mutex mutex;
        double size = 0;
    };
    // The callback holds a share of its own, so the probe lives as long as the callback may still
    // write to it, even after this function has returned.
    const auto probe = std::make_shared<Probe>();
    WebUtils::UrlRequest request;
    request.SetMethod(Method::GET);
    request.SetUrl(url);
    request.SetSizeCallback([probe](double bytes) {
        const std::scoped_lock lock(probe->mutex);
        probe->size = bytes;
    });
    WebUtils::Service::GetInstance().Fetch(request);
    const std::scoped_lock lock(probe->mutex);
    return probe->size;
}

// 2500000 bytes become "2.500000".
std::string FormatMegabytes(double bytes) { return ZR::Format("%f", bytes / k_bytesPerMegabyte); }
} // namespace

std::string Catalogue::GetEntryAddress() const
{
    const std::string base = Backend::GetAddress(m_kind.address);
    // An empty base stays empty, because callers test for that; joined to a path it would look
    // like an address.
    return base.empty() ? base : JoinUrlPath(base) + m_kind.entryPath;
}

bool Catalogue::CreateEntry(const std::string& hyperlink, const std::string& title, const std::string& author,
                            const std::string& description, const std::string& contact, const std::string& thumbnailUrl)
{
    Json::Value entry(Json::objectValue);
    entry["hyperlink"] = hyperlink;
    entry["title"] = title;
    entry["author"] = author;
    entry["description"] = description;
    entry["contact"] = contact;
    entry["thumbnailUrl"] = thumbnailUrl;

    const double size = ProbeSize(hyperlink);
    // An entry is submitted only if its link announces a size, so a dead link is refused before
    // the catalogue is contacted.
    if (size <= 0)
    {
        NotificationMessage("No data was found at the link provided. Please contact %s for support.",
                            Backend::GetSetting(Backend::Secret::SupportEmail).c_str());
        return false;
    }
    entry["dataSize"] = FormatMegabytes(size);

    const std::string url = GetEntryAddress();
    if (url.empty() || !Send(Method::POST, url, Json::FastWriter().write(entry))->IsComplete())
        return false;
    NotificationMessage("%s", m_kind.submittedMessage);
    return true;
}

namespace
{
/// A change that carries the catalogue's token, which goes only to an https address unless it is empty.
bool SendAuthorised(Method method, const std::string& url, const std::string& token)
{
    if (url.empty())
        return false;
    if (!token.empty() && !Backend::IsEncrypted(url))
    {
        QZERROR("The catalogue's address is not https, so its token is not sent.");
        return false;
    }
    WebUtils::UrlRequest request;
    request.SetMethod(method);
    request.SetUrl(url);
    request.AddHeader("Authorization", "Bearer " + token);
    return WebUtils::Service::GetInstance().Fetch(request)->IsComplete();
}
} // namespace

bool Catalogue::DeleteEntry(int id)
{
    const std::string base = GetEntryAddress();
    // The number is added only to a real base. Otherwise entry 7 would give the address "7", which
    // gets past the empty check in SendAuthorised.
    return SendAuthorised(Method::DELETE, base.empty() ? base : base + std::to_string(id),
                          Backend::GetSetting(m_kind.token));
}

bool Catalogue::SetPublished(int id, bool published)
{
    const std::string base = Backend::GetAddress(m_kind.address);
    const char* operation = published ? m_kind.publishPath : m_kind.withdrawPath;
    // The number follows the path of the operation, not the entry path that DeleteEntry and
    // GetEntry use.
    return SendAuthorised(Method::POST, base.empty() ? base : JoinUrlPath(base, operation) + std::to_string(id),
                          Backend::GetSetting(m_kind.token));
}

Json::Value Catalogue::GetEntry(int id)
{
    const std::string base = GetEntryAddress();
    if (base.empty())
        return {};
    const WebUtils::UrlResponsePtr response = Send(Method::GET, base + std::to_string(id));
    if (response->GetResponseCode() != WebUtils::UrlResponse::k_httpOk)
        return {};

    Json::Value entry;
    // The body must be an object, since looking up a member by name in an array or a plain value
    // is an error in JsonCpp.
    if (!WebUtils::ParseJson(response->GetBody(), entry) || !entry.isObject())
        return {};
    const Json::Value& isActive = entry["is_active"];
    // An entry that is inactive, or whose flag is missing or not a boolean, looks to the caller
    // just like one that could not be fetched.
    return isActive.isBool() && isActive.asBool() ? entry : Json::Value();
}

std::string Catalogue::GetThumbnail(const std::string& url)
{
    const WebUtils::UrlResponsePtr response = Send(Method::GET, EncodeSpaces(url));
    if (!response->IsComplete())
        return {};
    const std::string& body = response->GetBody();
    return Base64Encode(body.data(), static_cast<int>(body.size()));
}

bool Catalogue::Download(const std::string& url, const boost::filesystem::path& path)
{
    const bool isDownloaded = WebUtils::DownloadToFile(EncodeSpaces(url), path,
                                                       [this](int percentage) { m_downloadPercentage = percentage; });
    // Reset after success and failure alike, so that the next download does not begin with the
    // last one's percentage.
    m_downloadPercentage = 0;
    return isDownloaded;
}

float ReadDataSize(const Json::Value& entry)
{
    // Looking up a missing member of a constant object gives a null value, which is neither a
    // number nor a string and so ends as 0.
    const Json::Value& size = entry["dataSize"];
    if (size.isNumeric())
        return size.asFloat();
    if (!size.isString())
        return 0;
    char* end = nullptr;
    const std::string text = size.asString();
    const float megabytes = std::strtof(text.c_str(), &end);
    // `end` stays at the start if no number was read. "2.5 MB" gives 2.5, as the text after the
    // number is ignored, and "unknown" gives 0.
    return end == text.c_str() ? 0 : megabytes;
}
