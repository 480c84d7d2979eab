/*
 * Logs a UserAuthenticator in against a fake back-end that journals its requests, then checks both
 * what was sent and what the account holds afterwards, in memory and in its cache file. The
 * fixture plans one accepted answer for both kinds of login and starts the shared web service
 * before a test body runs. Many tests then replan the answer and build a second UserAuthenticator,
 * whose constructor reads the cache that the first one left and may renew the login by itself. The
 * order of planning, logging in and building the new account therefore decides what each test
 * proves.
 */
#include "online/userauthenticator.h"

#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/data/childprocess.h"
#include "support/data/fakebackend.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::ElementsAre;
using Result = UserAuthenticator::Result;

namespace
{
// In plain Base64 three '>' give "Pj4+" and three '?' give "Pz8/". Both runs start at a multiple
// of three bytes, so the signs + and / are sure to appear, and the URL form has to write them as -
// and _.
constexpr const char* k_password = "s3cr3t>>>???";
constexpr const char* k_later = "2999-01-01T00:00:00Z";
constexpr const char* k_earlier = "2001-01-01T00:00:00.000Z";

// The tests look for the cache under this exact name, so it has to change together with the one
// that UserAuthenticator writes.
fs::path CachePath() { return ZR::FileSystem::GetAbsolutePath("UserAuth_1_8_0.bin", ZR::Location::ProgramData); }

/// The whole answer of an accepted login, with the storage set's members ending in "_dydb_s3".
std::string Accepted(const std::string& awsExpiry = k_later, const std::string& prefix = "")
{
    // The token holds a slash and a space so that its escaping shows in a request path. Its expiry
    // is fixed at k_later: awsExpiry moves only the cloud credentials' expiry, and a test that
    // needs an expired user token edits the text.
    std::string answer = R"({"user_token": "tok/en 1", "user_token_expiration": ")" + std::string(k_later) +
                         R"(", "first_name": "Ada", "last_name": "Byron", "user_role": "admin",
                            "user_email": "ada@example.org", "admin_id": ")" +
                         prefix + R"(admin7")";
    // The suffix goes into the values as well as the names, except for the expiry, so a value kept
    // under the wrong set is noticed.
    for (const std::string& suffix : {std::string(), std::string("_dydb_s3")})
    {
        const auto member = [&](const std::string& name, const std::string& value) {
            answer += ", \"" + name + suffix + "\": \"" + value + "\"";
        };
        member("aws_key_id", prefix + "AKID" + suffix);
        member("aws_key_secret", prefix + "SECRET" + suffix);
        member("aws_key_expiration", awsExpiry);
        member("aws_session_token", prefix + "SESSION" + suffix);
        // A renewal sends what follows "role/user:" as the user's id, here "id 42".
        member("aws_role_id", "arn:aws:iam::1:role/user:" + prefix + "id 42" + suffix);
    }
    return answer + "}";
}

/// The cache as Python's `struct` reads it, field by field.
Json::Value ReadCacheFields()
{
    Json::Value values(Json::arrayValue);
    // Only the item at index 1 of each field is kept, in file order, so a comparison of the result
    // also fixes the order of the fields.
    for (const Json::Value& field : ReadWithPython("account-cache", CachePath()))
        values.append(field[1]);
    return values;
}

// Brings numbers, booleans and strings to text so that one matcher can compare a mixed list. The
// number 1 and the text "1" come out alike.
std::vector<std::string> Texts(const Json::Value& values)
{
    std::vector<std::string> texts;
    for (const Json::Value& value : values)
        texts.push_back(value.isBool() ? (value.asBool() ? "true" : "false") : value.asString());
    return texts;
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
        m_backend.PointAt("accountURL", "account");
        Answer(Accepted());
        WebUtils::Service::GetInstance().Init(2, {});
    }
    // Runs before the members are destroyed, so the service is shut down while the back-end it
    // talks to still exists.
    ~Account() override { WebUtils::Service::GetInstance().Shutdown(); }

    int LogIn(bool remember = true) { return m_account->LogIn({"ada@example.org", k_password, remember}); }
    /// Both kinds of login answer so.
    void Answer(const std::string& body, const std::string& type = "application/json")
    {
        // Both operations are planned together so that a new answer also reaches the renewal that
        // a constructor makes.
        for (const char* operation : {"login", "loginWithToken"})
            m_backend.Plan(operation, 200, body, type);
    }
    // Gives each request as its method and its raw target, still percent-encoded, so tests can
    // count requests and check the escaping.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const Json::Value& request : m_backend.Journal())
            targets.push_back(request["method"].asString() + " " + request["target"].asString());
        return targets;
    }

    FakeBackend m_backend;
    // Built before the constructor body, hence before accountURL is set. The address is read when
    // a login is made, which the tests that change it midway rely on too.
    std::unique_ptr<UserAuthenticator> m_account = std::make_unique<UserAuthenticator>();
};

} // namespace

TEST_F(Account, LogsInOverHttpsAndRemembersTheUserForHerAlone)
{
    EXPECT_EQ(LogIn(), Result::k_accepted);
    const std::vector<Json::Value> logins = m_backend.Journal("login");
    ASSERT_EQ(logins.size(), 1u);
    // The findings are what the back-end decoded from the request, so the password is compared
    // after a round trip.
    const Json::Value& received = logins[0]["findings"];
    EXPECT_EQ(received["email"].asString() + " " + received["password"].asString(),
              std::string("ada@example.org ") + k_password);
    EXPECT_TRUE(received["encoded_as_python"].asBool()) << logins[0]["target"].asString();
    EXPECT_THAT(logins[0]["target"].asString(), testing::AllOf(testing::HasSubstr("-"), testing::HasSubstr("_")))
        << "the password was chosen so that its Base64 holds both substituted signs";
    EXPECT_EQ(logins[0]["method"].asString(), "POST");
    EXPECT_EQ(logins[0]["headers"]["Accept"].asString(), "application/vnd.api+json");
    EXPECT_TRUE(m_account->IsLoggedIn());
    EXPECT_EQ(m_account->GetUserToken(), "tok/en 1");
    EXPECT_EQ(m_account->GetFirstName() + m_account->GetLastName(), "AdaByron");
    EXPECT_EQ(m_account->GetAwsTokenSecret() + m_account->GetAwsTokenSecret_DYDB_S3(), "SECRETSECRET_dydb_s3");
    EXPECT_EQ(m_account->GetAdminID(), "admin7");

    struct stat status
    {
    };
    ASSERT_EQ(stat(CachePath().c_str(), &status), 0);
    // The file holds tokens and keys, so its owner alone may read and write it. The mask drops the
    // file type from st_mode.
    EXPECT_EQ(status.st_mode & 0777, 0600);
    // This is the order of the fields in the file; adding, dropping or moving one changes the
    // list.
    EXPECT_THAT(Texts(ReadCacheFields()),
                ElementsAre("1", "ada@example.org", "tok/en 1", k_later, "AKID", "SECRET", k_later, "SESSION",
                            "arn:aws:iam::1:role/user:id 42", "AKID_dydb_s3", "SECRET_dydb_s3", k_later,
                            "SESSION_dydb_s3", "arn:aws:iam::1:role/user:id 42_dydb_s3", "Ada", "Byron", "admin",
                            "admin7", "true"));
}

TEST_F(Account, ARememberedLoginWithExpiredCloudCredentialsIsRenewedOnce)
{
    Answer(Accepted(k_earlier));
    ASSERT_EQ(LogIn(), Result::k_accepted);

    Answer(Accepted(k_later, "new"));
    m_account = std::make_unique<UserAuthenticator>();
    ASSERT_EQ(Targets().size(), 2u);
    // Token and id are path segments: "tok/en 1" becomes tok%2Fen%201. An unescaped slash would
    // split the token in two.
    EXPECT_EQ(Targets()[1], "POST /account/loginWithToken/tok%2Fen%201/id%2042/");
    const Json::Value refresh = m_backend.Journal("loginWithToken").at(0)["findings"];
    EXPECT_EQ(refresh["token"].asString() + "|" + refresh["id"].asString(), "tok/en 1|id 42");
    EXPECT_EQ(m_account->GetAwsTokenID(), "newAKID");
    EXPECT_EQ(m_account->GetAdminID(), "newadmin7");
    EXPECT_EQ(m_account->GetFirstName(), "Ada") << "a refresh keeps the profile";

    // The renewal stored credentials that expire at k_later, so a third account finds them valid
    // and the count stays at two.
    m_account = std::make_unique<UserAuthenticator>();
    EXPECT_EQ(Targets().size(), 2u) << "nothing to renew";
}

TEST_F(Account, AnExpiredUserTokenLogsOutWithoutAsking)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    std::string answer = Accepted(k_earlier);
    // With k_earlier for the cloud credentials, k_later occurs only as the user token's expiry, so
    // the first match is the right one and everything is then expired.
    answer.replace(answer.find(k_later), strlen(k_later), k_earlier);
    Answer(answer);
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
    struct Case
    {
        const char* body;
        const char* type;
        int result;
    };
    // Text that is not whole JSON, and an empty object, count as no answer. The other rows are
    // JSON without a non-empty text as user_token at the top level, and count as a refusal.
    for (const Case& row : {
             Case{"<html>Bad gateway</html>", "text/html", Result::k_noAnswer},
             Case{"{}", "application/json", Result::k_noAnswer},
             Case{R"({"message": "wrong password"})", "application/json", Result::k_refused},
             Case{R"({"user_token": 7, "aws_key_id": ["x"]})", "application/json", Result::k_refused},
             Case{R"({"user_token": ""})", "application/json", Result::k_refused},
             Case{R"([{"user_token": "t"}])", "application/json", Result::k_refused},
             Case{R"({"user_token": "t)", "application/json", Result::k_noAnswer},
         })
    {
        Answer(row.body, row.type);
        EXPECT_EQ(LogIn(), row.result) << row.body;
        EXPECT_FALSE(m_account->IsLoggedIn()) << row.body;
        EXPECT_EQ(m_account->GetEmail(), "ada@example.org") << "the e-mail is taken before asking";
    }
}

TEST_F(Account, ARefreshWithoutAnAnswerKeepsTheRememberedLogin)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    // The address is https, so it is not turned down for its scheme; the request itself fails, for
    // want of a listener at port 1.
    ConfigManager::SetStringVariable("accountURL", "https://127.0.0.1:1/account/");
    EXPECT_EQ(m_account->LogInWithToken(), Result::k_noAnswer);
    EXPECT_TRUE(fs::exists(CachePath()));
    EXPECT_TRUE(m_account->IsLoggedIn());
}

TEST_F(Account, NothingIsSentToAnAddressInTheClear)
{
    // The first address is the back-end's own, so the empty journal shows that the request was
    // held back and not lost.
    for (const std::string& address : {m_backend.GetUrl("account", FakeBackend::Scheme::Http), std::string()})
    {
        ConfigManager::SetStringVariable("accountURL", address);
        EXPECT_EQ(LogIn(), Result::k_noAnswer) << address;
        EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_noAnswer) << address;
    }
    EXPECT_TRUE(m_backend.Journal().empty());
}

TEST_F(Account, ATokenLoginTellsTheHostOnlyWhenItSucceeds)
{
    CountingCallback callback;
    EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_accepted) << "no callback set";
    m_account->SetLoginStatusBarCallback(&callback);
    EXPECT_EQ(m_account->LogInWithToken("a b", "c/d"), Result::k_accepted);
    EXPECT_EQ(Targets().back(), "POST /account/loginWithToken/a%20b/c%2Fd/");
    Answer(R"({"error": 1})");
    EXPECT_EQ(m_account->LogInWithToken("t", "i"), Result::k_refused);
    // Of the three token logins the first had no callback and the last was refused, which leaves
    // one call.
    EXPECT_EQ(callback.calls, 1);
}

TEST_F(Account, LoggingOutOrNotBeingRememberedRemovesTheCache)
{
    ASSERT_EQ(LogIn(), Result::k_accepted);
    // Not remembering has to delete the file of the earlier login, not just skip writing, or the
    // next start would bring that login back.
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
    // The second text needs its length, 8, because it holds zero bytes. As little-endian 32-bit
    // numbers it reads 1 and then 2147483647, with nothing after them.
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), std::string("\1\0\0\0\xff\xff\xff\x7f", 8)})
    {
        ZR::ReplaceFile(CachePath(), damaged);
        // Removal is thus also checked on a file without the 0600 mode that a login gives it.
        fs::permissions(CachePath(), fs::owner_read | fs::owner_write | fs::others_read);
        const UserAuthenticator account;
        EXPECT_FALSE(account.IsLoggedIn());
        EXPECT_FALSE(fs::exists(CachePath()));
    }
}
