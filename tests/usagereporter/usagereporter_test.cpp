/*
 * Runs the usage reporter through whole lifetimes against a fake back-end and looks at both what
 * was sent and the scrambled log left on disk. A run adds its own session to the log and reports
 * the sessions of the runs before it, which stay there until an answer of 200. The log file
 * therefore carries state from one run to the next within a test. Reading it first waits for the
 * task manager, and the reporter is kept alive until its request has been answered.
 */
#include "usagereporter/usagereporter.h"

#include "configsettings/configmanager.h"
#include "online/http/service.h"
#include "support/data/fakebackend.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrscramble.h"

#include <gmock/gmock.h>
#include <json/reader.h>
#include <json/value.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr const char* k_key = "Ab3De6Gh";

fs::path LogPath() { return ZR::FileSystem::GetAbsolutePath("metrics.json", ZR::Location::ProgramData); }

// Gives a null value for text that does not parse. Looking up "sessions" in that gives null again,
// which holds no builds and is no array.
Json::Value ParseJson(const std::string& text)
{
    Json::Value document;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &document, &errors) ? document : Json::Value();
}

/// The log file as the reporter left it, unscrambled.
std::string ReadLogText()
{
    TaskManager::GetInstance().WaitUntilIdle();
    // A missing file reads as empty text.
    std::string text = ZR::ReadWholeFile(LogPath()).value_or("");
    // The same call scrambles and unscrambles; the tests below use it to write logs of their own.
    ZR::Scramble(text.data(), text.size(), k_key);
    return text;
}

// Keeps the order of the log, in which the oldest session comes first.
std::vector<int> BuildsIn(const Json::Value& document)
{
    std::vector<int> builds;
    for (const Json::Value& session : document["sessions"])
        builds.push_back(session["build"].asInt());
    return builds;
}

/// The log alone, with no back-end to report to.
class UsageLog : public testing::Test
{
protected:
    UsageLog()
    {
        ConfigManager::SetPersistent(false);
        // The key must be in place before a reporter is made, and must be the one the helpers
        // above use.
        ConfigManager::SetStringVariable("usageLogKey", k_key);
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~UsageLog() override { WebUtils::Service::GetInstance().Shutdown(); }
};

// The base is built first and destroyed last, so the service is running for as long as the fake
// back-end exists.
class Usage : public UsageLog
{
protected:
    Usage() { m_backend.PointAt("usageURL", "usage"); }

    /// One run of the application: the reporter lives until its report has been answered.
    void Run(const std::string& build, int answer)
    {
        // Planned before the reporter is made, since its request may go out at once.
        m_backend.Plan("reportUsage", answer, "");
        const UsageReporter reporter(build, "");
        while (!WebUtils::Service::GetInstance().Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The log has to be settled while the reporter still lives, because the next run starts
        // from that file.
        TaskManager::GetInstance().WaitUntilIdle();
    }

    std::vector<Json::Value> Reports() const { return m_backend.Journal("reportUsage"); }

    FakeBackend m_backend;
};
} // namespace

// Sessions 11 to 14 gather while the answers are 500, 500, 201 and 204. Run 15 sends all four and
// gets 200, which leaves only itself in the log, and run 16 then sends 15 alone.
TEST_F(Usage, EachRunIsReportedByTheNextUntilTheBackEndTakesIt)
{
    Run("11", 500);
    EXPECT_TRUE(Reports().empty()) << "nothing to report on a first start";
    EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(11));

    Run("12", 500);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0]["method"].asString() + Reports()[0]["target"].asString(),
              "POST/usage/serverApp/reportUsage/");
    const Json::Value received = Reports()[0]["findings"];
    EXPECT_THAT(BuildsIn(received["json"]), testing::ElementsAre(11)) << "as Python's json reads it";
    // Alphabetical, which is the order in which JsonCpp keeps the members of an object.
    const std::vector<std::string> members = {"build", "events", "logtimes", "runtime", "timestamp"};
    for (const Json::Value& record : received["record_members"])
    {
        std::vector<std::string> names;
        for (const Json::Value& name : record)
            names.push_back(name.asString());
        EXPECT_EQ(names, members);
    }
    EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(11, 12));

    Run("13", 201);
    Run("14", 204);
    EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(11, 12, 13, 14)) << "201 and 204 refuse";

    Run("15", 200);
    EXPECT_THAT(BuildsIn(Reports().back()["findings"]["json"]), testing::ElementsAre(11, 12, 13, 14));
    EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(15)) << "only what came after";

    Run("16", 500);
    EXPECT_THAT(BuildsIn(Reports().back()["findings"]["json"]), testing::ElementsAre(15));
}

TEST_F(Usage, ARecordHoldsItsFiveMembersInOrder)
{
    m_backend.Plan("reportUsage", 500, "");
    {
        UsageReporter reporter("7", "");
        for (int i = 0; i < 3; ++i)
            reporter.LogEvent("opened");
        // Times of the same tool add up: 1.5 + 2.0 = 3.5, which a float holds exactly.
        reporter.UpdateLogTime("Ruler", 1.5f);
        reporter.UpdateLogTime("Ruler", 2.0f);
        // The running time is the sum of the updates, 20 + 11 = 31.
        reporter.Update(20);
        reporter.Update(11);
        TaskManager::GetInstance().WaitUntilIdle();
    }
    // Order and layout are checked on the raw text, because a parsed object hands out its members
    // sorted whatever their order in the file.
    const std::string text = ReadLogText();
    size_t previous = 0;
    for (const char* member : {"\"build\"", "\"events\"", "\"logtimes\"", "\"runtime\"", "\"timestamp\""})
    {
        const size_t at = text.find(member);
        EXPECT_GT(at, previous) << member;
        previous = at;
    }
    EXPECT_TRUE(text.starts_with("{\n   \"sessions\"") && text.ends_with("}\n")) << text;

    const Json::Value record = ParseJson(text)["sessions"][0];
    EXPECT_EQ(record["build"], 7);
    EXPECT_EQ(record["events"].getMemberNames(), std::vector<std::string>{"opened"});
    EXPECT_EQ(record["events"]["opened"], 3);
    EXPECT_EQ(record["logtimes"]["Ruler"].asFloat(), 3.5f);
    EXPECT_EQ(record["runtime"].asFloat(), 31.0f);
    EXPECT_THAT(record["timestamp"].asString(),
                testing::MatchesRegex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z"));
}

TEST_F(Usage, TheBuildIsReadFromItsLeadingDigits)
{
    // "local" is a name of its own and gives -1, "12ab" stops at the first letter, and "x" has no
    // digits and gives 0.
    for (const auto& [build, number] : {std::pair{"local", -1}, {"12ab", 12}, {"x", 0}})
    {
        // Without the old log, each build is the only session in the new one.
        fs::remove(LogPath());
        Run(build, 500);
        EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(number)) << build;
    }
}

TEST_F(Usage, ALogThatDoesNotParseIsReplaced)
{
    // Plain text turns into nonsense when the reporter unscrambles it, so nothing can be kept and
    // only the new session remains.
    ZR::ReplaceFile(LogPath(), std::string("not scrambled, not JSON"));
    Run("3", 500);
    EXPECT_THAT(BuildsIn(ParseJson(ReadLogText())), testing::ElementsAre(3));
}

TEST_F(Usage, ALogThatIsNestedTooDeeplyOrCutShortIsReplacedKeepingWhatWasRead)
{
    // Nesting of 100,000 levels is far beyond the depth JsonCpp accepts by default.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string cut = R"({"sessions": [{"build": 11, "runtime": 5}, {"build": 12, "run)";
    // Nothing is kept of the deep text. The second text breaks off after the complete session 11,
    // which stays. The third breaks off inside session 12, which stays too, since its build had
    // been read. Session 3 of the new run follows each time.
    for (const auto& [text, builds] :
         {std::pair{deep, std::vector{3}}, {cut.substr(0, cut.find(", {")), std::vector{11, 3}}, {cut, {11, 12, 3}}})
    {
        std::string scrambled = text;
        ZR::Scramble(scrambled.data(), scrambled.size(), k_key);
        ZR::ReplaceFile(LogPath(), scrambled);
        Run("3", 500);
        // The message is cut to 60 characters, for the deep text has 200,000.
        EXPECT_EQ(BuildsIn(ParseJson(ReadLogText())), builds) << text.substr(0, 60);
    }
}

/// Run by the test below in a child process, which it kills.
TEST_F(UsageLog, DISABLED_SavesForEver)
{
    // The loop has no end, so the DISABLED_ prefix keeps the test out of ordinary runs.
    UsageReporter reporter("9", "");
    for (int i = 0;; ++i)
    {
        // The names repeat after 500, which bounds the growth of the log while its content keeps
        // changing.
        reporter.LogEvent("event" + std::to_string(i % 500));
        reporter.Update(31);
    }
}

// Session 1 is written first and must remain the first through all twenty kills, so a log that was
// emptied or begun anew fails as well as one that does not parse.
TEST_F(Usage, AKilledRunAlwaysLeavesALogThatParses)
{
    Run("1", 500);
    for (int round = 0; round < 20; ++round)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            // The child starts the test program afresh, because a fork takes over only the calling
            // thread and the reporter needs the task manager's threads.
            execl("/proc/self/exe", "test", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=UsageLog.DISABLED_SavesForEver", nullptr);
            // Reached only if the program could not be started; leaves without running the
            // parent's exit handlers in the child.
            _exit(127);
        }
        // The delay grows from 100 to 423 ms, so that the kills fall at different moments of the
        // saving.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 17 * round));
        kill(child, SIGKILL);
        // Waits until the child is really gone, so that it cannot write any more while the log is
        // read.
        waitpid(child, nullptr, 0);
        const Json::Value document = ParseJson(ReadLogText());
        ASSERT_TRUE(document["sessions"].isArray()) << "round " << round;
        EXPECT_EQ(BuildsIn(document).front(), 1);
    }
}
