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

    Json::Value root;
    ParseJson(m_body, root);
    return root;
}

bool ParseJsonPartly(std::string_view text, Json::Value& root, std::string* errors)
{
    root = Json::Value();
    try
    {
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), &root, errors);
    }
    catch (const Json::Exception& error)
    {
        QZWARNING("Cannot parse a JSON document: %s", error.what());
        if (errors)
            *errors = error.what();
        return false;
    }
}

bool ParseJson(std::string_view text, Json::Value& root, std::string* errors)
{
    if (ParseJsonPartly(text, root, errors))
        return true;
    root = Json::Value();
    return false;
}
} // namespace WebUtils
