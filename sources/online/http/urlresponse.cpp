#include "online/http/urlresponse.h"

#include "zrframework/zrlog.h"

#include <json/json.h>

namespace WebUtils
{
namespace
{
std::string_view GetContentType(const UrlResponse& response)
{
    for (const char* spelling : {"Content-type", "Content-Type", "content-type"})
        if (const char* type = response.GetHeader(spelling))
            return type;
    return {};
}
} // namespace

const char* UrlResponse::GetHeader(const char* name) const
{
    const auto found = m_headers.find(name);
    return found != m_headers.end() ? found->second.c_str() : nullptr;
}

void UrlResponse::GetData(const uint8_t*& bytes, size_t& count) const
{
    bytes = reinterpret_cast<const uint8_t*>(m_body.data());
    count = m_body.size();
}

Json::Value UrlResponse::GetJson() const
{
    const std::string_view type = GetContentType(*this);
    if (!type.starts_with("application/json") && !type.starts_with("application/vnd.api+json"))
        return {};

    try
    {
        Json::Value root;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        reader->parse(m_body.data(), m_body.data() + m_body.size(), &root, nullptr);
        return root;
    }
    catch (const Json::Exception& error)
    {
        QZWARNING("Cannot parse a reply: %s", error.what());
        return {};
    }
}
} // namespace WebUtils
