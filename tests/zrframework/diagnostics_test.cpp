/*
 * Exercises logging, assertions, checks and crash dumps through what they leave behind: text in
 * the profiler log, dialogs recorded by ScriptedDialogs, and files on disk. The log is one
 * process-wide instance, so a test that compares it drains it through TakeLog first and then looks
 * at what has gathered since. The crash cases run in the child process of a death test, and the
 * parent afterwards reads the files that the child wrote.
 */
#include "support/platform/scripteddialogs.h"
#include "zrframework/crashdump.h"
#include "zrframework/profilerlog.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrscramble.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <thread>

using namespace testing;

namespace
{
// Reads and then empties the shared log, so two calls in a row never return the same text. These
// are two separate steps: call it when no other thread is writing.
std::string TakeLog()
{
    std::string text = ProfilerLog::GetInstance().GetText();
    ProfilerLogClear();
    return text;
}

TEST(Log, PrefixesLinesByLevelAndIsSilentWithoutASink)
{
    TakeLog();
    // Levels 0 to 3 each have a prefix; 7 and -1 lie outside that range and come out bare.
    for (const int level : {0, 1, 2, 3, 7, -1})
        Print(level, "%d%%", level);
    PrintFunc("%s", std::string(300, 'x').c_str());
    EXPECT_EQ(TakeLog(), "I: 0%\nW: 1%\nE: 2%\nGL: 3%\n7%\n-1%\n" + std::string(300, 'x'));

    // The sink is a global pointer, so it has to be put back for the tests that follow.
    const auto sink = std::exchange(LoggingFunc, nullptr);
    Print(LogError, "unheard");
    LoggingFunc = sink;
    EXPECT_EQ(TakeLog(), "");
}

TEST(Log, LosesNothingFromManyThreads)
{
    TakeLog();
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            for (int line = 0; line < 2000; ++line)
                PrintFunc("line\n");
        });
    // Destroying a jthread joins it, so all eight writers are done before the log is read.
    threads.clear();
    EXPECT_EQ(TakeLog().size(), 8u * 2000 * 5);
}

TEST(Assertion, IsLoggedAndLetsAnUnattendedRunGoOn)
{
    // Static, so that the lambda below can use it without a capture.
    static std::string logWhenDumped;
    TakeLog();
    DumpLog = [] { logWhenDumped = TakeLog(); };
    QZASSERT(5 % 2 == 0, "%d is odd", 5);
    DumpLog = nullptr;

    // The regex has to match the whole text, so both the condition and the message were in the log
    // by the time DumpLog was called.
    EXPECT_THAT(logWhenDumped,
                MatchesRegex(
                    "W: .*diagnostics_test.cpp\\([0-9]+\\): 5 % 2 == 0\nFile:.*\nline:[0-9]+\nW: 5 is odd\nFile:.*\n"));
    // With no ScriptedDialogs in scope nobody answers: the assertion falls back to AssertContinue,
    // and Ask returns 255 instead of the index of a button.
    EXPECT_EQ(AssertMessage("file", 1, "false", "text"), ZR::AssertContinue);
    EXPECT_EQ(Ask({"Yes", "No"}, "Anyone?"), 255);
}

TEST(Assertion, IgnoreSilencesThatSiteAlone)
{
    ScriptedDialogs user;
    user.button = ZR::AssertIgnore;
    int evaluations = 0;
    // After the first pass is answered with Ignore, this site no longer even evaluates its
    // condition, so the counter stays at 1. The assertion below is another site and still asks,
    // which makes two messages.
    for (int i = 0; i < 3; ++i)
        QZASSERT(++evaluations < 0);
    QZASSERT(false, "%s", std::string(3000, 'a').c_str());

    EXPECT_EQ(evaluations, 1);
    ASSERT_THAT(user.messages, SizeIs(2));
    EXPECT_THAT(user.messages[1].buttons, ElementsAre("Debug", "Ignore", "Continue"));
    // Of the 3000 characters 2047 are kept, and the condition still follows on a line of its own.
    EXPECT_EQ(user.messages[1].text, std::string(2047, 'a') + "\nfalse - is false\n");
    EXPECT_EQ(Ask({"Yes", "Later"}, "Now?"), 1);
}

TEST(Check, PutsTheMessageAloneOnTheErrorLineAndTheConditionInTheLogBelow)
{
    ScriptedDialogs user;
    TakeLog();
    const int limit = 3;
    EXPECT_FALSE(QZCHECK(limit > 4, "The limit is %d", limit));
    EXPECT_TRUE(QZCHECK(limit < 4, "unseen"));

    // A match of the whole log also proves that the check that held wrote nothing.
    EXPECT_THAT(TakeLog(), MatchesRegex("E: The limit is 3\nCheck: limit > 4 - is false\nFile:.*diagnostics_test.cpp\n"
                                        "line:[0-9]+\n"));
    EXPECT_THAT(user.messages, IsEmpty());
}

TEST(Check, SystemErrorsAreSaidInWords)
{
    // The first three have wording of their own; ENODEV gives the C library's text with a small
    // first letter.
    const std::pair<int, const char*> cases[] = {{ENOSPC, "the disk is full"},
                                                 {EFBIG, "the file would be larger than this program may write"},
                                                 {EACCES, "permission is denied"},
                                                 {ENODEV, "no such device"}};
    for (const auto& [code, words] : cases)
        EXPECT_EQ(ZR::DescribeSystemError(code), words) << code;
}

// Started at 0, it uses up the stack: the addition still to be done after the inner call keeps it
// from being a plain tail call.
int Recurse(int depth) { return depth < 0 ? 0 : Recurse(depth + 1) + depth; }

// One way to crash and the text that the dump must then contain. The name serves as test name and
// as folder, so it must be unique; `crash` is a plain function pointer, so its lambdas cannot
// capture.
struct CrashCase
{
    const char* name;
    void (*crash)();
    const char* cause;
};

const CrashCase k_crashes[] = {
    {"Fault", [] { std::raise(SIGSEGV); }, "SIGSEGV"},
    {"StackOverflow", [] { Recurse(0); }, "SIGSEGV"},
    {"AbortOnWorker", [] { std::thread(std::abort).join(); }, "SIGABRT"},
    {"Exception", [] { std::thread([] { throw std::runtime_error("no voxels"); }).join(); }, "no voxels"},
    {"DebugChoice",
     [] {
         ScriptedDialogs user;
         user.button = ZR::AssertDebug;
         QZASSERT(false);
     },
     "SIGTRAP"},
};

using CrashDeathTest = TestWithParam<CrashCase>;

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST_P(CrashDeathTest, LeavesABacktraceAndTheLog)
{
    // None of these nested folders exists yet, so they have to be created while the process is
    // crashing.
    const fs::path folder = fs::path(GetParam().name) / "not/yet/there";
    const auto run = [&] {
        CrashDump handler;
        handler.SetPathForSavingCrashDumps(folder.string());
        handler.SetBuildNumber("1234", "v2/5");
        handler.SetLogKey("key");
        // Had this step run, the exit code would be 1. Code 255 together with the printed text
        // shows that the step added later ran and that its own abort ended the process.
        handler.AddPostMortem([] { std::_Exit(1); });
        handler.AddPostMortem([] {
            std::fputs("post-mortem", stderr);
            std::abort();
        });
        Print(LogInfo, "last words");
        GetParam().crash();
    };
    EXPECT_EXIT(run(), ExitedWithCode(255), "about to close.*post-mortem");

    std::vector<std::string> names;
    // The slash in `v2/5` would split the file name, so it appears as `-`. There must be one dump
    // and one log, listed in that order, which the indices below rely on.
    ZR::FileSystem::GetFileList((folder / "20*-*-*-(*-*)-1234-v2-5.*").string(), names);
    ASSERT_THAT(names, ElementsAre(EndsWith(".dmp"), EndsWith(".txt")));
    const std::string report = ZR::ReadWholeFile(folder / names[0]).value();
    EXPECT_THAT(report, HasSubstr(GetParam().cause));
    EXPECT_THAT(report, ContainsRegex("test_zrframework\\(.*\\+0x[0-9a-f]+\\)"));

    std::string log = ZR::ReadWholeFile(folder / names[1]).value();
    // The log was written scrambled with this key, and scrambling it again with the same key
    // restores the text.
    ZR::Scramble(log.data(), log.size(), "key");
    EXPECT_THAT(log, HasSubstr("I: last words\n"));
}

INSTANTIATE_TEST_SUITE_P(, CrashDeathTest, ValuesIn(k_crashes), [](const auto& row) { return row.param.name; });

TEST(CrashDump, LastCopyRestoresThePreviousHandler)
{
    const std::terminate_handler original = std::get_terminate();
    auto first = std::make_unique<CrashDump>();
    auto second = std::make_unique<CrashDump>();
    // The older copy goes first: the handler must stay while any copy is left, and the original
    // returns only with the last one.
    first.reset();
    EXPECT_NE(std::get_terminate(), original);
    second.reset();
    EXPECT_EQ(std::get_terminate(), original);
}
} // namespace
