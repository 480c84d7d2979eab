#include "online/userauthenticator.h"

#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/data/loopbackserver.h"
#include "support/data/testauthority.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>
#include <openssl/evp.h>

#include <sys/stat.h>

using testing::ElementsAre;
using Result = UserAuthenticator::Result;

namespace
{
constexpr const char* k_password = "s3cr3t>>>???";
constexpr const char* k_later = "2999-01-01T00:00:00Z";
constexpr const char* k_earlier = "2001-01-01T00:00:00.000Z";

fs::path CachePath()
{
    return ZR::FileSystem::GetAbsolutePath("UserAuth_1_8_0.bin", ZR::Location::ProgramData);
}

/// The whole answer of an accepted login, with the storage set's members ending in "_dydb_s3".
std::string Accepted(const std::string& awsExpiry = k_later, const std::string& prefix = "")
{
    std::string answer = R"({"user_token": "tok/en 1", "user_token_expiration": ")" + std::string(k_later) +
                         R"(", "first_name": "Ada", "last_name": "Byron", "user_role": "admin",
                            "user_email": "ada@example.org", "admin_id": ")" +
                         prefix + R"(admin7")";
    for (const std::string& suffix : {std::string(), std::string("_dydb_s3")})
    {
        const auto member = [&](const std::string& name, const std::string& value) {
            answer += ", \"" + name + suffix + "\": \"" + value + "\"";
        };
        member("aws_key_id", prefix + "AKID" + suffix);
        member("aws_key_secret", prefix + "SECRET" + suffix);
        member("aws_key_expiration", awsExpiry);
        member("aws_session_token", prefix + "SESSION" + suffix);
        member("aws_role_id", "arn:aws:iam::1:role/user:" + prefix + "id 42" + suffix);
    }
    return answer + "}";
}

/// The cache read by hand: 32-bit counts before texts, little-endian, a byte for the flag.
std::vector<std::string> ReadCacheFields()
{
    const std::string bytes = ZR::ReadWholeFile(CachePath()).value_or("");
    std::vector<std::string> fields;
    size_t at = 0;
    const auto take = [&](size_t count) {
        fields.push_back(bytes.substr(at, count));
        at += count;
    };
    const auto takeText = [&] {
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at, 4);
        at += 4;
        take(length);
    };
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    fields.push_back(std::to_string(version));
    at = 4;
    for (int i = 0; i < 17; ++i)
        takeText();
    take(1);
    EXPECT_EQ(at, bytes.size()) << "nothing after the flag";
    return fields;
}

class CountingCallback : public CSharpCallback
{
public:
    void PerformVoidCallback() override { ++calls; }
    int calls = 0;
};

class Account : public testing::Test
{
protected:
    Account()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("accountURL", m_backend.GetUrl("/account/"));
        ConfigManager::SetStringVariable("httpsCAFile", m_authority.GetTrustFile().string());
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~Account() override { WebUtils::Service::GetInstance().Shutdown(); }

    int LogIn(bool remember = true) { return m_account->LogIn({"ada@example.org", k_password, remember}); }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const HttpRequest& request : m_backend.GetRequests())
            targets.push_back(request.method + " " + request.target);
        return targets;
    }

    TestAuthority m_authority;
    HttpReply m_reply = HttpReply::Json(Accepted());
    LoopbackServer m_backend{[this](const HttpRequest&) { return m_reply; }, m_authority};
    std::unique_ptr<UserAuthenticator> m_account = std::make_unique<UserAuthenticator>();
};

std::string ExpectedCredentialsPath()
{
    const std::string pair = std::string("ada@example.org:") + k_password;
    std::string encoded(4 * ((pair.size() + 2) / 3) + 1, 0);
    encoded.resize(EVP_EncodeBlock(reinterpret_cast<uint8_t*>(encoded.data()),
                                   reinterpret_cast<const uint8_t*>(pair.data()), static_cast<int>(pair.size())));
    EXPECT_THAT(encoded, testing::AllOf(testing::HasSubstr("+"), testing::HasSubstr("/"), testing::EndsWith("=")));
    for (char& c : encoded)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return "/account/login/" + encoded + "/";
}
} // namespace

TEST_F(Account, LogsInOverHttpsAndRemembersTheUserForHerAlone)
{
    EXPECT_EQ(LogIn(), Result::k_accepted);
    EXPECT_THAT(Targets(), ElementsAre("POST " + ExpectedCredentialsPath()));
    EXPECT_EQ(m_backend.GetRequests()[0].headers.at("accept"), "application/vnd.api+json");
    EXPECT_TRUE(m_account->IsLoggedIn());
    EXPECT_EQ(m_account->GetUserToken(), "tok/en 1");
    EXPECT_EQ(m_account->GetFirstName() + m_account->GetLastName(), "AdaByron");
    EXPECT_EQ(m_account->GetAwsTokenSecret() + m_account->GetAwsTokenSecret_DYDB_S3(), "SECRETSECRET_dydb_s3");
    EXPECT_EQ(m_account->GetAdminID(), "admin7");

    struct stat status
    {
    };
    ASSERT_EQ(stat(CachePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600);
    EXPECT_THAT(ReadCacheFields(),
                ElementsAre("1", "ada@example.org", "tok/en 1", k_later, "AKID", "SECRET", k_later, "SESSION",
                            "arn:aws:iam::1:role/user:id 42", "AKID_dydb_s3", "SECRET_dydb_s3", k_later,
                            "SESSION_dydb_s3", "arn:aws:iam::1:role/user:id 42_dydb_s3", "Ada", "Byron", "admin",
                            "admin7", std::string(1, '\1')));
}

TEST_F(Account, ARememberedLoginWithExpiredCloudCredentialsIsRenewedOnce)
{
    m_reply = HttpReply::Json(Accepted(k_earlier));
    ASSERT_EQ(LogIn(), Result::k_accepted);

    m_reply = HttpReply::Json(Accepted(k_later, "new"));
    m_account = std::make_unique<UserAuthenticator>();
    ASSERT_EQ(Targets().size(), 2u);
    EXPECT_EQ(Targets()[1], "POST /account/loginWithToken/tok%2Fen%201/id%2042/");
    EXPECT_EQ(m_account->GetAwsTokenID(), "newAKID");
    EXPECT_EQ(m_account->GetAdminID(), "newadmin7");
    EXPECT_EQ(m_account->GetFirstName(), "Ada") << "a refresh keeps the profile";

    m_account = std::make_unique<UserAuthenticator>();
    EXPECT_EQ(Targets().size(), 2u) << "nothing to renew";
}

TEST_F(Account, AnExpiredUserTokenLogsOutWithoutAsking)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    std::string answer = Accepted(k_earlier);
    answer.replace(answer.find(k_later), strlen(k_later), k_earlier);
    m_reply = HttpReply::Json(answer);
    ASSERT_EQ(LogIn(), Result::k_accepted);

    const size_t before = Targets().size();
    m_account = std::make_unique<UserAuthenticator>();
    EXPECT_FALSE(m_account->IsLoggedIn());
    EXPECT_EQ(m_account->LogInWithToken(), Result::k_tokenExpired);
    EXPECT_EQ(Targets().size(), before);
    EXPECT_FALSE(fs::exists(CachePath()));
}

TEST_F(Account, AnswersWithoutAUsableTokenAreTold)
{
    for (const auto& [reply, result] : {
             std::pair{HttpReply{200, "<html>Bad gateway</html>", {"Content-Type: text/html"}}, Result::k_noAnswer},
             {HttpReply::Json("{}"), Result::k_noAnswer},
             {HttpReply::Json(R"({"message": "wrong password"})"), Result::k_refused},
             {HttpReply::Json(R"({"user_token": 7, "aws_key_id": ["x"]})"), Result::k_refused},
             {HttpReply::Json(R"({"user_token": ""})"), Result::k_refused},
             {HttpReply::Json(R"([{"user_token": "t"}])"), Result::k_refused},
             {HttpReply::Json(R"({"user_token": "t)"), Result::k_refused},
         })
    {
        m_reply = reply;
        EXPECT_EQ(LogIn(), result) << reply.body;
        EXPECT_FALSE(m_account->IsLoggedIn()) << reply.body;
        EXPECT_EQ(m_account->GetEmail(), "ada@example.org") << "the e-mail is taken before asking";
    }
}

TEST_F(Account, ARefreshWithoutAnAnswerKeepsTheRememberedLogin)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    ConfigManager::SetStringVariable("accountURL", LoopbackServer(nullptr, m_authority).GetUrl());
    EXPECT_EQ(m_account->LogInWithToken(), Result::k_noAnswer);
    EXPECT_TRUE(fs::exists(CachePath()));
    EXPECT_TRUE(m_account->IsLoggedIn());
}

TEST_F(Account, NothingIsSentToAnAddressInTheClear)
{
    for (const std::string& address : {std::string("http://127.0.0.1:1/account"), std::string()})
    {
        ConfigManager::SetStringVariable("accountURL", address);
        EXPECT_EQ(LogIn(), Result::k_noAnswer) << address;
        EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_noAnswer) << address;
    }
    EXPECT_TRUE(m_backend.GetRequests().empty());
}

TEST_F(Account, ATokenLoginTellsTheHostOnlyWhenItSucceeds)
{
    CountingCallback callback;
    EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_accepted) << "no callback set";
    m_account->SetLoginStatusBarCallback(&callback);
    EXPECT_EQ(m_account->LogInWithToken("a b", "c/d"), Result::k_accepted);
    EXPECT_EQ(Targets().back(), "POST /account/loginWithToken/a%20b/c%2Fd/");
    m_reply = HttpReply::Json(R"({"error": 1})");
    EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_refused);
    EXPECT_EQ(callback.calls, 1);
}

TEST_F(Account, LoggingOutOrNotBeingRememberedRemovesTheCache)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    EXPECT_EQ(LogIn(false), Result::k_accepted);
    EXPECT_FALSE(fs::exists(CachePath()));

    ASSERT_EQ(LogIn(), Result::k_accepted);
    EXPECT_EQ(m_account->LogOut(), 0);
    EXPECT_FALSE(m_account->IsLoggedIn());
    EXPECT_FALSE(fs::exists(CachePath()));
}

TEST_F(Account, ADamagedCacheIsRemovedAndTheUserStartsLoggedOut)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    const std::string whole = ZR::ReadWholeFile(CachePath()).value();
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), std::string("\1\0\0\0\xff\xff\xff\x7f", 8)})
    {
        ZR::ReplaceFile(CachePath(), damaged);
        fs::permissions(CachePath(), fs::owner_read | fs::owner_write | fs::others_read);
        const UserAuthenticator account;
        EXPECT_FALSE(account.IsLoggedIn());
        EXPECT_FALSE(fs::exists(CachePath()));
    }
}
