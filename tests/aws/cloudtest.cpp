#include "cloudtest.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <json/json.h>

#include <mutex>
#include <utility>

namespace
{
std::mutex s_logMutex;
std::string s_log;
/// What logged before the test's own sink, which it passes everything on to.
void (*s_previousSink)(const char*, va_list) = nullptr;

void Keep(const char* format, va_list arguments)
{
    va_list again;
    va_copy(again, arguments);
    {
        const std::scoped_lock lock(s_logMutex);
        s_log += ZR::FormatV(format, arguments);
    }
    if (s_previousSink)
        s_previousSink(format, again);
    va_end(again);
}
} // namespace

std::string LoginAnswer(const std::string& prefix)
{
    constexpr const char* k_later = "2999-01-01T00:00:00Z";
    Json::Value answer;
    answer["user_token"] = "token 1";
    answer["user_token_expiration"] = k_later;
    answer["user_email"] = "ada@example.org";
    answer["admin_id"] = "admin7";
    for (const std::string suffix : {"", "_dydb_s3"})
    {
        answer["aws_key_id" + suffix] = prefix + "AKID" + suffix;
        answer["aws_key_secret" + suffix] = prefix + "SECRET" + suffix;
        answer["aws_key_expiration" + suffix] = k_later;
        answer["aws_session_token" + suffix] = prefix + "SESSION" + suffix;
        answer["aws_role_id" + suffix] = "arn:aws:iam::1:role/user:id 42" + suffix;
    }
    return Json::FastWriter().write(answer);
}

CloudTest::CloudTest()
{
    ConfigManager::SetPersistent(false);
    m_backend.PointAt("accountURL", "account");
    m_backend.PointAt("awsEC2Endpoint", "ec2");
    m_backend.PointAt("awsSSMEndpoint", "ssm");
    m_backend.PointAt("awsS3Endpoint", "storage");
    m_backend.Plan("login", 200, LoginAnswer(""));
    WebUtils::Service::GetInstance().Init(2, {});
    s_previousSink = std::exchange(LoggingFunc, &Keep);
    m_account = std::make_unique<UserAuthenticator>();
    SignIn();
}

CloudTest::~CloudTest()
{
    LoggingFunc = s_previousSink;
    const std::scoped_lock lock(s_logMutex);
    s_log.clear();
    WebUtils::Service::GetInstance().Shutdown();
}

void CloudTest::TearDown()
{
    for (const Json::Value& request : CloudRequests())
    {
        const Json::Value& findings = request["findings"];
        EXPECT_TRUE(findings["signature_problem"].isNull())
            << request["target"].asString() << ": " << findings["signature_problem"].asString();
        EXPECT_TRUE(findings["serialisation_problem"].isNull())
            << request["target"].asString() << ": " << findings["serialisation_problem"].asString();
    }
}

void CloudTest::SignIn()
{
    EXPECT_EQ(m_account->LogIn({"ada@example.org", "password", false}), UserAuthenticator::k_accepted);
}

std::vector<Json::Value> CloudTest::CloudRequests() const
{
    std::vector<Json::Value> requests;
    for (Json::Value& request : m_backend.Journal())
        if (request["findings"].isMember("key_id"))
            requests.push_back(std::move(request));
    return requests;
}

std::string CloudTest::Log() const
{
    const std::scoped_lock lock(s_logMutex);
    return s_log;
}

size_t CloudTest::LogCount(const std::string& text) const
{
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}
