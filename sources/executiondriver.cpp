/*
 * Runs the application's life from start-up to shutdown, either on the host's thread or on a
 * worker. Initialize and RunAsync both lead to StartUp, which opens the window and initialises the
 * application; after that RunFrame polls events, updates, applies the window state and draws. Host
 * calls and frames meet in the atomic m_windowState: the host writes a wish, and ApplyWindowState
 * carries it out in the next frame. StopWorker ends only the frames, while ShutDown frees the
 * application, the window and GLFW, so the worker has to be stopped first.
 */
#include "executiondriver.h"

#include "application/frameworker.h"
#include "application/systemreport.h"
#include "configsettings/configmanager.h"
#include "desktop/desktopwindow.h"
#include "desktop/splashscreen.h"
#include "glfwcallbacks/glfwcallbacks.h"
#include "platform/x11/nativewindow.h"
#include "zrframework/crashdump.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrverify.h"

#include <GLFW/glfw3.h>

#include <thread>
#include <utility>

namespace
{
// epoxy reports a version as ten times the major number plus the minor, so this is 4.5.
constexpr int k_leastGLVersion = 45;
constexpr std::chrono::milliseconds k_idleFrame(10);

/// The application counts in points, of which a common monitor shows one per pixel.
glm::ivec2 ToApplicationDPI(glm::ivec2 screenDensity) { return screenDensity * 72 / 95; }
} // namespace

ExecutionDriver::ExecutionDriver() : m_worker(std::make_unique<FrameWorker>()) {}

ExecutionDriver::~ExecutionDriver()
{
    // A context can be current on one thread only, and ShutDown needs it on this one.
    StopWorker();
    ShutDown();
}

int ExecutionDriver::Initialize(bool installCrashHandler)
{
    // A start-up over a running one would free the application that the host still holds.
    if (!QZCHECK(m_mode == NotInitialized, "Execution Driver was previously initialized"))
        return 1;
    StopWorker();
    // Set after StopWorker, which resets the mode; Update would otherwise refuse to run.
    m_mode = Manual;
    // A manual run that was terminated goes on with the application it has, on this same thread.
    if (std::exchange(m_isManualRunPaused, false))
        return 0;
    return StartUp(installCrashHandler);
}

int ExecutionDriver::RunAsync(bool /*openConsole*/, bool autoUpdate, bool installCrashHandler)
{
    if (!QZCHECK(m_mode == NotInitialized, "Execution Driver was already initialized"))
        return 1;
    StopWorker();
    m_isManualRunPaused = false;
    // Frees a paused manual run here, on the thread that has its context, before the worker starts
    // up its own.
    ShutDown();
    m_mode = autoUpdate ? AsyncAuto : Async;

    const auto frame = [this] {
        RunFrame();
        return !IsGoingToExit();
    };
    // Frees the application only when the run is really ending. After a mere stop it stays, for
    // ShutDown to free later.
    const auto leave = [this] {
        if (IsGoingToExit() && m_app.IsInitialized())
            m_app.Free();
        // The host's thread takes the context over to shut down.
        if (m_window)
            glfwMakeContextCurrent(nullptr);
    };
    return m_worker->Start({[=, this] { return StartUp(installCrashHandler); }, frame, leave}, autoUpdate);
}

void ExecutionDriver::Update()
{
    if (QZCHECK(m_mode != NotInitialized, "\"Update\" needs \"Initialize\" first, and again after \"Terminate\"") &&
        QZCHECK(m_mode == Manual, "\"Update\" should not be called if in async mode"))
        RunFrame();
}

void ExecutionDriver::RequestUpdate()
{
    QZCHECK(m_mode == Async || m_mode == AsyncAuto, "Execution Driver is not in async mode");
    m_worker->Request();
}

void ExecutionDriver::Wait()
{
    QZCHECK(m_mode == Async || m_mode == AsyncAuto, "Execution Driver is not in async mode, nothing to wait for");
    // A false answer puts the driver back to NotInitialized, so that it can be started again.
    if (!m_worker->Wait())
        StopWorker();
}

void ExecutionDriver::Terminate()
{
    // The result is not used, so a manual run is reported and then paused all the same.
    QZCHECK(m_mode == Async || m_mode == AsyncAuto, "Execution Driver is not in async mode, nothing to terminate");
    // A second call finds the run stopped already, and must not forget that the host still holds its application.
    if (m_mode == NotInitialized)
        return;
    // Has to be worked out before StopWorker resets m_mode.
    m_isManualRunPaused = m_mode == Manual && m_app.IsInitialized();
    StopWorker();
}

void ExecutionDriver::StopWorker()
{
    // The window and the application are left alone, which is what lets a manual run go on later.
    m_worker->Stop();
    m_mode = NotInitialized;
}

void ExecutionDriver::SetCloseToBackground(bool closeToBackground)
{
    using namespace GLFWCallbacks;
    // GLFW keeps one close callback per window, so this and SetIsChildWindow replace each other's
    // choice and the last call counts. Without a window nothing is set.
    if (m_window)
        glfwSetWindowCloseCallback(m_window, closeToBackground ? OnCloseToBackground : OnCloseDockBack);
}

void ExecutionDriver::SetIsChildWindow(bool isChild)
{
    if (m_window)
        glfwSetWindowCloseCallback(m_window, isChild ? nullptr : GLFWCallbacks::OnCloseDockBack);
    // ApplyWindowState reads this to choose between hiding and ending when the window is closed.
    // StartUp sets it to false, so a value given earlier does not last.
    ConfigManager::SetBoolVariable("childWindow", isChild);
}

void* ExecutionDriver::GetHWND() { return m_window ? Platform::GetNativeHandle(m_window) : nullptr; }

int ExecutionDriver::StartUp(bool installCrashHandler)
{
    ShutDown();

    Print(LogInfo, "Working directory: %s", fs::current_path().c_str());
    // Comes before the crash handler, which asks the file system for its folder.
    m_app.SetupFileSystem();
    if (installCrashHandler)
        InstallCrashHandler();
    LogMemoryReport();

    m_splashScreen = std::make_unique<SplashScreen>();
    m_splashScreen->Show();

    // GLFW allows this before glfwInit, whose own errors are then reported too.
    glfwSetErrorCallback(GLFWCallbacks::OnError);
    Print(LogInfo, "Compiled against GLFW %d.%d.%d", GLFW_VERSION_MAJOR, GLFW_VERSION_MINOR, GLFW_VERSION_REVISION);
    m_ownsGlfw = glfwInit();
    if (!m_ownsGlfw)
    {
        QZERROR("Failed to initialize GLFW");
        m_splashScreen.reset();
        return 1;
    }

    OpenWindow();
    // A missing window is no failure: the application is told and still initialised, and RunFrame
    // then returns early.
    m_app.SetHasGlfw(m_window != nullptr);
    if (m_app.Init() != 0)
        return 1;
    m_app.InjectHWND(GetHWND());
    ConfigManager::SetBoolVariable("childWindow", false);
    return 0;
}

void ExecutionDriver::InstallCrashHandler()
{
    m_crashDump = std::make_unique<CrashDump>();
    m_crashDump->SetPathForSavingCrashDumps(
        ZR::FileSystem::GetAbsolutePath("CrashDumps", ZR::Location::Documents).string());
    m_crashDump->SetBuildNumber(m_app.GetBuildNumber(), m_app.GetGitDescribe());
    m_crashDump->SetLogKey(ConfigManager::GetEarlyStringVariable("logKey", CrashDump::k_defaultLogKey));
    m_crashDump->AddPostMortem([this] {
        m_app.CloseOpenedProject();
        m_app.Free();
        glfwTerminate();
    });
}

void ExecutionDriver::OpenWindow()
{
    const glm::ivec2 density = DesktopWindow::GetScreenDensity();
    // Whole-number arithmetic: 96 pixels per inch become 96 * 72 / 95 = 72.
    const glm::ivec2 dpi = ToApplicationDPI(density);
    m_app.SetDPI(dpi.x, dpi.y);

    m_window = DesktopWindow::Create(density.x, m_decorated);
    if (!m_window)
    {
        QZERROR("Failed to create window");
        return;
    }
    if (epoxy_gl_version() < k_leastGLVersion)
    {
        QZERROR("failed to initialize OpenGL");
        GLFWCallbacks::OnError(GLFW_VERSION_UNAVAILABLE, "OpenGL 4.5 is needed");
        // Clearing m_window makes the rest of the driver treat this as having no window.
        glfwDestroyWindow(std::exchange(m_window, nullptr));
        return;
    }

    LogGraphicsReport();
    // Lets OpenGL convert linear colours to sRGB on writing, for which Create asked for a capable
    // framebuffer.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glfwSetWindowUserPointer(m_window, this);
    GLFWCallbacks::InstallInputCallbacks(m_window);
    glfwSwapInterval(0);
    // GLFW's clock begins again with each glfwInit after a glfwTerminate; a time left from an
    // earlier run could make the first step negative.
    m_lastTime = 0;
}

/// The application goes first, while the context that holds its objects is still there.
void ExecutionDriver::ShutDown()
{
    if (m_window)
        glfwMakeContextCurrent(m_window);
    if (m_app.IsInitialized())
        m_app.Free();

    m_splashScreen.reset();
    m_crashDump.reset();
    if (m_window)
    {
        ZR::ForgetGLContext();
        glfwDestroyWindow(std::exchange(m_window, nullptr));
    }
    if (std::exchange(m_ownsGlfw, false))
        glfwTerminate();
}

void ExecutionDriver::RunFrame()
{
    m_splashScreen.reset();
    if (!m_window || !m_app.IsInitialized())
        return;

    const double now = glfwGetTime();
    // Stores the new time and yields the old one: frames at 5.00 and 5.02 seconds give 0.02.
    const double elapsed = now - std::exchange(m_lastTime, now);
    glfwPollEvents();
    m_app.Update(float(elapsed));
    ApplyWindowState();

    // ApplyWindowState has just run, so a window brought to the foreground is drawn in this same
    // frame.
    if (HasDrawCycle())
    {
        m_app.SetScreenViewportSize(DesktopWindow::GetSizes(m_window));
        m_app.DrawAll();
        glfwSwapBuffers(m_window);
    }
    else
    {
        // Keeps a hidden window from spinning, as no buffer swap takes place here.
        std::this_thread::sleep_for(k_idleFrame);
    }
}

void ExecutionDriver::ApplyWindowState()
{
    using enum WindowState;

    if (IsGoingToEnterForeground())
    {
        m_app.CloseMenus();
        m_app.OnShow();
        DesktopWindow::Present(m_window);
        ChangeWindowState(GoingToEnterForeground, RunningForeground);
    }

    // Read once, so that the decision below and the exchange work from the same value.
    const WindowState state = m_windowState;
    if (glfwWindowShouldClose(m_window) || state == GoingToEnterBackground)
    {
        // A flag left set would close the window again in the next frame.
        glfwSetWindowShouldClose(m_window, GLFW_FALSE);
        glfwHideWindow(m_window);
        // Closing a foreground window thus leads to GoingToExit, or to RunningBackground if
        // "childWindow" is set.
        const bool staysAlive = state == GoingToEnterBackground || ConfigManager::GetBoolVariable("childWindow");
        if (state != GoingToExit)
            ChangeWindowState(state, staysAlive ? RunningBackground : GoingToExit);
    }
}

/// Leaves alone a state that the host has set meanwhile.
bool ExecutionDriver::ChangeWindowState(WindowState from, WindowState to)
{
    // If the host calls Close while the window is being presented, the state is no longer `from`,
    // and GoingToExit stands.
    return m_windowState.compare_exchange_strong(from, to);
}
