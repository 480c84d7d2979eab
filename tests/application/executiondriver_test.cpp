/*
 * Runs an ExecutionDriver both by hand, with Initialize and Update, and on its own through
 * RunAsync, and checks starting, stopping, restarting and refused starts. Most tests judge the
 * frames by a capture receiver that counts its updates. The asynchronous tests must Wait after a
 * request before they look at the result. The last test uses the application without any driver.
 */
#include "aboutjsonparser.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "core.h"
#include "executiondriver.h"
#include "narration/narrationplayer.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace
{
/// Every frame updates the capture receiver once.
class FrameCounter : public CaptureCallbackReceiver
{
public:
    FrameCounter() : CaptureCallbackReceiver({1, 1}, false, {}) {}
    void Update(double) override { ++frames; }
    bool IsFrameNeeded() override { return false; }

    // Atomic because an asynchronous run may update it while the test's thread reads it.
    std::atomic<int> frames = 0;
};

// Frames that ran before this call are not counted, so the tests expect numbers that start at 1.
std::shared_ptr<FrameCounter> CountFrames(ExecutionDriver& driver)
{
    const auto counter = std::make_shared<FrameCounter>();
    driver.GetApp()->GetCore().GetCaptureManager()->SetReciever(counter);
    return counter;
}

TEST(ExecutionDriver, ManualFramesCarryOutTheWindowStates)
{
    ExecutionDriver driver;
    ASSERT_EQ(driver.Initialize(false), 0);
    EXPECT_NE(driver.GetHWND(), nullptr);
    EXPECT_EQ(driver.GetApp()->GetAboutJSONParser()->GetLicenseEntry("GLFW").license, "Zlib");

    driver.BringForeground();
    // The requested state is looked at only after a frame has had the chance to carry it out.
    driver.Update();
    EXPECT_TRUE(driver.IsRunningForeground());

    driver.BringBackground();
    driver.Update();
    EXPECT_TRUE(driver.IsRunningBringBackground());
}

TEST(ExecutionDriver, AsyncRunsOneFramePerAwaitedRequestAndFreesOnExit)
{
    ExecutionDriver driver;
    ASSERT_EQ(driver.RunAsync(false, false, false), 0);
    // Lets the start finish before the receiver is set, so that the loop below can expect exactly
    // 1, 2 and 3.
    driver.Wait();
    const auto counter = CountFrames(driver);

    for (int frame = 1; frame <= 3; ++frame)
    {
        driver.RequestUpdate();
        driver.Wait();
        EXPECT_EQ(counter->frames, frame);
    }

    driver.Close();
    // Closing is followed by one more requested frame; once that is awaited, the application is no
    // longer initialized.
    driver.RequestUpdate();
    driver.Wait();
    EXPECT_FALSE(driver.GetApp()->IsInitialized());
}

TEST(ExecutionDriver, AutomaticFramesRunUntilTerminatedAndTheDriverStartsAgain)
{
    ExecutionDriver driver;
    ASSERT_EQ(driver.RunAsync(false, true, false), 0);
    driver.BringForeground();
    // Nobody requests a frame here, so the state can change only if frames run by themselves.
    while (!driver.IsRunningForeground())
        std::this_thread::yield();
    driver.Terminate();

    // The same driver changes from automatic to manual, and a count of exactly 1 shows that no
    // automatic frame runs beside the manual one.
    ASSERT_EQ(driver.Initialize(false), 0);
    const auto counter = CountFrames(driver);
    driver.Update();
    EXPECT_EQ(counter->frames, 1);
}

TEST(ExecutionDriver, ASecondStartIsRefusedAndLeavesWhatTheHostHolds)
{
    const NoAssertions noAssertions;
    ExecutionDriver driver;
    ASSERT_EQ(driver.Initialize(false), 0);
    Core& core = driver.GetApp()->GetCore();
    const auto counter = CountFrames(driver);

    EXPECT_EQ(driver.Initialize(false), 1);
    EXPECT_EQ(driver.RunAsync(false, true, false), 1);
    // Compares addresses: the refused starts must leave the very same core in place, not an equal
    // new one.
    EXPECT_EQ(&driver.GetApp()->GetCore(), &core);
    EXPECT_EQ(core.GetNarrationPlayer()->GetState(), NarrationPlayer::Idle);
    driver.Update();
    EXPECT_EQ(counter->frames, 1) << "the run goes on in manual mode";
}

TEST(ExecutionDriver, ATerminatedManualRunHasNoFramesUntilItIsInitializedAgain)
{
    const NoAssertions noAssertions;
    ExecutionDriver driver;
    ASSERT_EQ(driver.Initialize(false), 0);
    Core& core = driver.GetApp()->GetCore();
    const auto counter = CountFrames(driver);
    driver.Terminate();
    // Terminating twice must do no more than terminating once.
    driver.Terminate();

    const LogCapture log;
    driver.Update();
    EXPECT_EQ(counter->frames, 0);
    EXPECT_THAT(log.GetText(), testing::HasSubstr("E: \"Update\" needs \"Initialize\" first, and again after"));

    ASSERT_EQ(driver.Initialize(false), 0);
    EXPECT_EQ(&driver.GetApp()->GetCore(), &core);
    EXPECT_EQ(core.GetNarrationPlayer()->GetState(), NarrationPlayer::Idle);
    driver.Update();
    // The receiver was set before Terminate and never again, so this count also shows that it
    // outlasts the restart.
    EXPECT_EQ(counter->frames, 1);
}

TEST(ExecutionDriver, WithoutADisplayStartingFailsAndNoFrameRuns)
{
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");

    EXPECT_EQ(ExecutionDriver().Initialize(false), 1);
    ExecutionDriver driver;
    EXPECT_EQ(driver.RunAsync(false, true, false), 1);
    // Must return although the start failed and no frame will ever come.
    driver.Wait();
    EXPECT_FALSE(driver.GetApp()->IsInitialized());

    // Later tests in this process need the display again.
    setenv("DISPLAY", display.c_str(), 1);
}

TEST(Application, WithoutAWindowOnlyTheLibrariesExist)
{
    qzApplication app;
    app.SetupFileSystem();
    ASSERT_EQ(app.Init(), 0);

    app.Update(0.1f);
    app.DrawAll();
    EXPECT_EQ(app.GetCore().GetCamera(), nullptr);
    EXPECT_FALSE(app.OffScreenRender({8, 8}).Valid());
}
} // namespace
