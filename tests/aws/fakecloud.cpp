#include "fakecloud.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/sweep/secretsweep.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <fstream>

namespace
{
constexpr const char* k_bucketPath = "/tevoran.user.data";

std::mutex s_logMutex;
std::string s_log;
/// What logged before the test's own sink, which it passes everything on to.
void (*s_previousSink)(const char*, va_list) = nullptr;

std::string Decode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

std::map<std::string, std::string> QueryOf(const std::string& target)
{
    std::map<std::string, std::string> query;
    const size_t mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    std::istringstream pairs(target.substr(mark + 1));
    for (std::string pair; std::getline(pairs, pair, '&');)
    {
        const size_t equals = pair.find('=');
        query[Decode(pair.substr(0, equals))] = equals == std::string::npos ? "" : Decode(pair.substr(equals + 1));
    }
    return query;
}

std::string Base64(const std::string& bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, 0);
    encoded.resize(EVP_EncodeBlock(reinterpret_cast<uint8_t*>(encoded.data()),
                                   reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())));
    return encoded;
}

HttpReply Xml(std::string body, int status = 200)
{
    return {status, std::move(body), {"Content-Type: application/xml"}};
}

/// The whole answer of an accepted login.
std::string LoginAnswer(const std::string& prefix)
{
    constexpr const char* k_later = "2999-01-01T00:00:00Z";
    std::string answer = R"({"user_token": "token 1", "user_token_expiration": ")" + std::string(k_later) +
                         R"(", "user_email": "ada@example.org", "admin_id": "admin7")";
    for (const std::string suffix : {"", "_dydb_s3"})
    {
        const auto member = [&](const std::string& name, const std::string& value) {
            answer += ", \"" + name + suffix + "\": \"" + value + "\"";
        };
        member("aws_key_id", prefix + "AKID" + suffix);
        member("aws_key_secret", prefix + "SECRET" + suffix);
        member("aws_key_expiration", k_later);
        member("aws_session_token", prefix + "SESSION" + suffix);
        member("aws_role_id", "arn:aws:iam::1:role/user:id 42" + suffix);
        for (const std::string& secret : {prefix + "SECRET" + suffix, prefix + "SESSION" + suffix})
            SecretSweep::Watch(secret);
    }
    SecretSweep::Watch("token 1");
    return answer + "}";
}
} // namespace

HttpReply XmlError(int status, const std::string& code, const std::string& message)
{
    return Xml("<Error><Code>" + code + "</Code><Message>" + message + "</Message></Error>", status);
}

FakeCloud::FakeCloud(const TestAuthority& authority)
    : m_server([this](const HttpRequest& request) { return Answer(request); }, authority)
{
}

std::vector<std::string> FakeCloud::Targets() const
{
    std::vector<std::string> targets;
    for (const HttpRequest& request : GetRequests())
        targets.push_back(request.method + " " + request.target);
    return targets;
}

void FakeCloud::Put(const std::string& key, std::string bytes)
{
    const std::scoped_lock lock(m_mutex);
    m_objects[key] = std::move(bytes);
}

std::optional<std::string> FakeCloud::Get(const std::string& key) const
{
    const std::scoped_lock lock(m_mutex);
    const auto found = m_objects.find(key);
    return found == m_objects.end() ? std::nullopt : std::optional(found->second);
}

size_t FakeCloud::OpenUploadCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_uploads.size();
}

void FakeCloud::Interject(Interjection interjection)
{
    const std::scoped_lock lock(m_mutex);
    m_interjection = std::move(interjection);
}

HttpReply FakeCloud::Answer(const HttpRequest& request)
{
    Interjection interjection;
    {
        const std::scoped_lock lock(m_mutex);
        interjection = m_interjection;
    }
    if (interjection)
        if (std::optional<HttpReply> reply = interjection(request))
            return *reply;
    return AnswerStorage(request);
}

HttpReply FakeCloud::AnswerStorage(const HttpRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::map<std::string, std::string> query = QueryOf(request.target);
    const std::scoped_lock lock(m_mutex);
    if (path == k_bucketPath && request.method == "GET")
    {
        std::string listing = "<ListBucketResult><Name>tevoran.user.data</Name>";
        for (const auto& [key, bytes] : m_objects)
            if (key.starts_with(query["prefix"]))
                listing +=
                    "<Contents><Key>" + key + "</Key><Size>" + std::to_string(bytes.size()) + "</Size></Contents>";
        return Xml(listing + "<IsTruncated>false</IsTruncated></ListBucketResult>");
    }
    if (!path.starts_with(std::string(k_bucketPath) + "/"))
        return XmlError(400, "InvalidRequest");
    const std::string key = Decode(path.substr(strlen(k_bucketPath) + 1));
    const auto object = m_objects.find(key);

    if (query.contains("uploads"))
    {
        const std::string id = "upload-" + std::to_string(m_nextUpload++);
        m_uploads[id];
        return Xml("<InitiateMultipartUploadResult><UploadId>" + id + "</UploadId></InitiateMultipartUploadResult>");
    }
    if (query.contains("uploadId"))
    {
        const auto upload = m_uploads.find(query["uploadId"]);
        if (upload == m_uploads.end())
            return XmlError(404, "NoSuchUpload");
        if (request.method == "PUT")
        {
            const int part = std::stoi(query["partNumber"]);
            upload->second[part] = request.body;
            return {200, "", {"ETag: \"part-" + std::to_string(part) + "\""}};
        }
        if (request.method == "POST")
        {
            std::string whole;
            for (const auto& [part, bytes] : upload->second)
            {
                if (request.body.find("<ETag>\"part-" + std::to_string(part) + "\"</ETag><PartNumber>" +
                                      std::to_string(part) + "</PartNumber>") == std::string::npos)
                    return XmlError(400, "InvalidPart");
                whole += bytes;
            }
            m_objects[key] = whole;
        }
        m_uploads.erase(upload);
        return Xml("<CompleteMultipartUploadResult/>");
    }
    if (request.method == "PUT")
    {
        m_objects[key] = request.body;
        return {200, "", {"ETag: \"whole\""}};
    }
    if (object == m_objects.end())
        return request.method == "HEAD" ? HttpReply{404} : XmlError(404, "NoSuchKey");
    if (request.method == "DELETE")
    {
        m_objects.erase(object);
        return {204};
    }
    if (request.method == "HEAD")
        return {200, "", {"Content-Length: " + std::to_string(object->second.size())}};
    const auto range = request.headers.find("range");
    if (range == request.headers.end())
        return {200, object->second};
    const size_t first = std::stoull(range->second.substr(range->second.find('=') + 1));
    const size_t last = std::stoull(range->second.substr(range->second.find('-') + 1));
    return {206, object->second.substr(first, last - first + 1)};
}

bool FakeCloud::RequestsAreRight(const std::map<std::string, std::pair<std::string, std::string>>& secrets,
                                 const std::vector<Expected>& expected) const
{
    Json::Value record(Json::objectValue);
    for (const auto& [keyId, secret] : secrets)
    {
        record["secrets"][keyId].append(secret.first);
        record["secrets"][keyId].append(secret.second);
    }
    record["requests"] = Json::Value(Json::arrayValue);
    for (const HttpRequest& request : GetRequests())
    {
        Json::Value entry(Json::objectValue);
        entry["method"] = request.method;
        entry["url"] = "https://" + request.headers.at("host") + request.target;
        for (const auto& [name, value] : request.headers)
            entry["headers"][name] = value;
        entry["body"] = Base64(request.body);
        record["requests"].append(entry);
    }
    record["expected"] = Json::Value(Json::arrayValue);
    for (const Expected& request : expected)
    {
        Json::Value entry(Json::objectValue);
        entry["index"] = static_cast<Json::UInt64>(request.index);
        entry["service"] = request.service;
        entry["operation"] = request.operation;
        EXPECT_TRUE(Json::Reader().parse(request.params, entry["params"])) << request.params;
        record["expected"].append(entry);
    }
    std::ofstream("requests.json") << record;
    const bool isRight = std::system(SIGNATURE_COMMAND " requests.json") == 0;
    // The record holds the fake's secrets, for the checker alone.
    std::remove("requests.json");
    return isRight;
}

CloudTest::CloudTest()
    : m_loginReply(HttpReply::Json(LoginAnswer(""))),
      m_backend(
          [this](const HttpRequest&) {
              const std::scoped_lock lock(m_mutex);
              return m_loginReply;
          },
          m_authority)
{
    ConfigManager::SetPersistent(false);
    ConfigManager::SetStringVariable("accountURL", m_backend.GetUrl("/account/"));
    ConfigManager::SetStringVariable("httpsCAFile", m_authority.GetTrustFile().string());
    ConfigManager::SetStringVariable("awsS3Endpoint", m_cloud.GetUrl());
    WebUtils::Service::GetInstance().Init(2, {});
    s_previousSink = std::exchange(LoggingFunc, [](const char* format, va_list arguments) {
        va_list again;
        va_copy(again, arguments);
        {
            const std::scoped_lock lock(s_logMutex);
            s_log += ZR::FormatV(format, arguments);
        }
        if (s_previousSink)
            s_previousSink(format, again);
        va_end(again);
    });
    m_account = std::make_unique<UserAuthenticator>();
    EXPECT_EQ(m_account->LogIn({"ada@example.org", "password", false}), UserAuthenticator::k_accepted);
}

CloudTest::~CloudTest()
{
    LoggingFunc = s_previousSink;
    const std::scoped_lock lock(s_logMutex);
    s_log.clear();
    WebUtils::Service::GetInstance().Shutdown();
}

void CloudTest::AnswerLoginsWith(const std::string& prefix, bool isAccepted)
{
    const std::scoped_lock lock(m_mutex);
    m_loginReply = isAccepted ? HttpReply::Json(LoginAnswer(prefix)) : HttpReply::Json(R"({"message": "no"})");
}

std::string CloudTest::Log() const
{
    const std::scoped_lock lock(s_logMutex);
    return s_log;
}

void CloudTest::ExpectRequestsRight(const std::vector<FakeCloud::Expected>& expected) const
{
    std::map<std::string, std::pair<std::string, std::string>> secrets;
    for (const std::string prefix : {"", "new"})
        for (const std::string suffix : {"", "_dydb_s3"})
            secrets[prefix + "AKID" + suffix] = {prefix + "SECRET" + suffix, prefix + "SESSION" + suffix};
    EXPECT_TRUE(m_cloud.RequestsAreRight(secrets, expected));
}
