/*
 * Checks how VersionChecker turns the back-end's replies into a state, and how it puts the
 * question of updating to the user. Constructing a checker sends the version request, and a reply
 * with a newer version leads to a second request, for the installer's name. The tests therefore
 * plan the replies first, construct the checker, and wait until the service is idle before they
 * read its state. The last test has no back-end: it leaves the address empty and answers through
 * scripted dialogs.
 */
#include "online/versionchecker.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/data/fakebackend.h"
#include "support/platform/scripteddialogs.h"

#include <gmock/gmock.h>

#include <chrono>

namespace
{
/// A back-end that offers one newest build, under an installer reply given as JSON text.
class UpdateService : public testing::Test
{
protected:
    UpdateService()
    {
        ConfigManager::SetPersistent(false);
        m_backend.PointAt("usageURL", "usage");
        SetReplies("", R"({"fileName": "TevoranSetup-43.exe"})");
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~UpdateService() override { WebUtils::Service::GetInstance().Shutdown(); }

    /// Waits until the service is idle with `count` requests served.
    void AwaitRequests(size_t count)
    {
        // After ten seconds the wait ends quietly, and the test's own expectations report what is
        // missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Both conditions are needed: the journal can hold a request before its reply has been
        // handled, and the service can be idle before the expected request was made.
        while ((Requests().size() < count || !WebUtils::Service::GetInstance().Finished()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void SetReplies(const std::string& version, const std::string& installer)
    {
        m_backend.Plan("latestVersion", 200, version);
        m_backend.Plan("getInstallerName", 200, installer);
    }
    std::vector<Json::Value> Requests() const { return m_backend.Journal(); }
    // at() throws when the request never came, where [] would read past the end.
    std::string Target(size_t index) const { return Requests().at(index)["target"].asString(); }

    FakeBackend m_backend;
};
} // namespace

TEST_F(UpdateService, AsksForTheVersionWithTheBuildNumber)
{
    SetReplies(R"({"version": "42"})", "");
    const VersionChecker checker("42ab", "");
    AwaitRequests(1);
    EXPECT_EQ(checker.GetBuildNumber(), 42);
    EXPECT_FALSE(checker.IsLocalBuild());
    // Only the leading digits of "42ab" are sent.
    EXPECT_EQ(Requests().at(0)["method"].asString() + Target(0), "GET/usage/serverApp/latestVersion/?version=42");
    EXPECT_EQ(checker.IsUpdateAvailable(), VersionChecker::k_upToDate);

    const VersionChecker local("local", "");
    EXPECT_EQ(local.GetBuildNumber(), INT_MAX);
    EXPECT_TRUE(local.IsLocalBuild());
    // Text without leading digits gives build 0, while "local" gives the largest int.
    EXPECT_EQ(VersionChecker("x", "").GetBuildNumber(), 0);
}

TEST_F(UpdateService, TheStateFollowsTheReplies)
{
    struct Case
    {
        const char* version;
        const char* installer;
        int state;
        const char* name;
    };
    // The version may be text or a number. Once 43 is found newer than 42, the installer's name
    // decides: a missing name, one that is no text or one with a slash gives k_noAnswer, so the
    // reply can name a file but not a path.
    for (const Case& row : {
             Case{R"({"version": "42"})", "", VersionChecker::k_upToDate, ""},
             Case{R"({"version": "43"})", R"({"fileName": "Setup-43.exe"})", VersionChecker::k_updateReady,
                  "Setup-43.exe"},
             Case{R"({"version": 43})", R"({"fileName": "Setup-43.exe"})", VersionChecker::k_updateReady,
                  "Setup-43.exe"},
             Case{R"({"other": "43"})", "", VersionChecker::k_noVersionInAnswer, ""},
             Case{R"({"version": ["43"]})", "", VersionChecker::k_noVersionInAnswer, ""},
             Case{R"([1])", "", VersionChecker::k_noVersionInAnswer, ""},
             Case{R"({"version": "43"})", R"({"fileName": "../Setup.exe"})", VersionChecker::k_noAnswer, ""},
             Case{R"({"version": "43"})", R"({"fileName": "a/b.exe"})", VersionChecker::k_noAnswer, ""},
             Case{R"({"version": "43"})", R"({"fileName": 7})", VersionChecker::k_noAnswer, ""},
             Case{R"({"version": "43"})", R"({"name": "Setup.exe"})", VersionChecker::k_noAnswer, ""},
         })
    {
        SetReplies(row.version, row.installer);
        // The journal grows from row to row, so each row counts from where the last one ended.
        const size_t before = Requests().size();
        const VersionChecker checker("42", "");
        // An empty installer text marks a row that stops after the version reply. Its first
        // character is zero, so the row waits for one request instead of two.
        AwaitRequests(before + (*row.installer ? 2 : 1));
        EXPECT_EQ(checker.IsUpdateAvailable(), row.state) << row.version << row.installer;
        EXPECT_EQ(checker.GetUpdateInstallerName(), row.name) << row.installer;
    }
    EXPECT_EQ(Requests().back()["target"].asString(), "/usage/serverApp/getInstallerName/");
}

TEST_F(UpdateService, ALocalBuildIsNeverBehind)
{
    SetReplies(R"({"version": "999999"})", "");
    const VersionChecker checker("local", "");
    AwaitRequests(1);
    // A local build reports INT_MAX as its number, so the 999999 offered here is still older.
    EXPECT_EQ(Target(0), "/usage/serverApp/latestVersion/?version=2147483647");
    EXPECT_EQ(checker.IsUpdateAvailable(), VersionChecker::k_upToDate);
}

TEST_F(UpdateService, ACheckerMayGoBeforeItsReplies)
{
    SetReplies(R"({"version": "43"})", R"({"fileName": "TevoranSetup-43.exe"})");
    // The checker is destroyed right after its constructor has sent the first request. The second
    // request still has to follow, so handling the first reply must not need the checker.
    std::make_unique<VersionChecker>("42", "").reset();
    AwaitRequests(2);
    EXPECT_EQ(Requests().size(), 2u);
}

TEST(UpdateQuestion, AnswersYesOrNoAndThenRemembersATickedBox)
{
    ConfigManager::SetPersistent(false);
    // Without an address no request is made, so this test can do without the fixture's web
    // service.
    ConfigManager::SetStringVariable("usageURL", "");
    VersionChecker asker("42", "");
    EXPECT_EQ(asker.IsUpdateAvailable(), VersionChecker::k_noAnswer) << "nothing is asked without an address";

    // Being unable to ask must not be remembered as an answer, or the questions below would not
    // appear.
    EXPECT_EQ(asker.AskShouldUpdate(), VersionChecker::k_cannotAsk) << "headless";
    {
        ScriptedDialogs user;
        user.button = 1;
        EXPECT_EQ(asker.AskShouldUpdate(), VersionChecker::k_no);
        // Each round shows two messages, the question first, hence 2 here and 4 after the next
        // round. Button 1 leaves the question open for another time; button 0 settles it.
        ASSERT_EQ(user.messages.size(), 2u);
        EXPECT_EQ(user.messages[0].caption, "Update Available");
        EXPECT_EQ(user.messages[0].text, "A new version of Tevoran is available. Would you like to install it now?");

        user.button = 0;
        EXPECT_EQ(asker.AskShouldUpdate(), VersionChecker::k_yes);
        EXPECT_EQ(user.messages.size(), 4u);
        // A new checker with another build number gets the remembered answer, so it is not kept in
        // the object that asked.
        EXPECT_EQ(VersionChecker("43", "").AskShouldUpdate(), VersionChecker::k_remembered);
        EXPECT_EQ(user.messages.size(), 4u) << "not shown again, for any build";
    }
    // The scripted dialogs are gone by now, so the remembered answer is looked up before the check
    // whether anyone can be asked.
    EXPECT_EQ(asker.AskShouldUpdate(), VersionChecker::k_remembered);
}
