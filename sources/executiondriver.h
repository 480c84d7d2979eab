#pragma once

#include "qzapplication.h"

#include <atomic>
#include <memory>

class CrashDump;
class FrameWorker;
class SplashScreen;
struct GLFWwindow;

/// How a host starts and runs the system; it creates exactly one. Owns the window, its OpenGL context and the
/// application.
///
/// Either call `Initialize` and then `Update` for each frame, all on one thread, or call `RunAsync` and leave the
/// frames to a worker. The window is hidden until `BringForeground`. When `IsGoingToExit`, destroy the driver.
class ExecutionDriver
{
public:
    ExecutionDriver();
    ~ExecutionDriver();

    /// Starts up on this thread, which becomes the frame thread. Returns 0, or 1 if there is no window system. A
    /// start-up that gets no window still succeeds, with the libraries alone. After `Terminate` of a manual run it
    /// goes on with the same application; while the driver runs it is refused with 1, and nothing changes.
    int Initialize(bool installCrashHandler = true);
    /// Starts up on a worker and returns the result. One frame follows; more on `RequestUpdate`, or endlessly with
    /// `autoUpdate`. A process here has its console already, so the first argument has no effect. While the driver
    /// runs it is refused with 1, and nothing changes.
    int RunAsync(bool openConsole, bool autoUpdate, bool installCrashHandler = true);

    /// Runs one frame, in manual mode; refused, in the log, in any other, and after `Terminate`.
    void Update();
    /// These three are for the asynchronous modes; `Terminate` of a manual run stops its frames until `Initialize`.
    void RequestUpdate();
    void Wait();
    void Terminate();
    static void DoUpdateFinalize() {}

    /// Any thread may set and ask the window's state; the next frame carries a change out.
    void BringForeground() { m_windowState = WindowState::GoingToEnterForeground; }
    void BringBackground() { m_windowState = WindowState::GoingToEnterBackground; }
    void Close() { m_windowState = WindowState::GoingToExit; }
    bool IsRunningBringBackground() const { return m_windowState == WindowState::RunningBackground; }
    bool IsGoingToEnterForeground() const { return m_windowState == WindowState::GoingToEnterForeground; }
    bool IsGoingToEnterBackground() const { return m_windowState == WindowState::GoingToEnterBackground; }
    bool IsRunningForeground() const { return m_windowState == WindowState::RunningForeground; }
    bool IsGoingToExit() const { return m_windowState == WindowState::GoingToExit; }

    /// Gives the window a title bar and border. Call it before starting.
    void SetDecorated() { m_decorated = true; }
    /// Whether closing the window closes the project and hides the window instead of ending the run.
    void SetCloseToBackground(bool closeToBackground);
    /// Whether the host has embedded the window in one of its own.
    void SetIsChildWindow(bool isChild);

    qzApplication* GetApp() { return &m_app; }
    /// The X11 id of the window; null if there is none.
    void* GetHWND();

private:
    enum Mode
    {
        NotInitialized,
        Manual,
        Async,
        AsyncAuto
    };

    enum class WindowState
    {
        Unset,
        RunningBackground,
        GoingToEnterForeground,
        GoingToEnterBackground,
        RunningForeground,
        GoingToExit
    };

    int StartUp(bool installCrashHandler);
    void InstallCrashHandler();
    void OpenWindow();
    void ShutDown();
    void StopWorker();

    void RunFrame();
    void ApplyWindowState();
    bool ChangeWindowState(WindowState from, WindowState to);
    bool HasDrawCycle() const { return IsRunningForeground(); }

    qzApplication m_app;
    std::unique_ptr<FrameWorker> m_worker;
    std::unique_ptr<SplashScreen> m_splashScreen;
    std::unique_ptr<CrashDump> m_crashDump;
    GLFWwindow* m_window = nullptr;
    double m_lastTime = 0;
    std::atomic<WindowState> m_windowState = WindowState::Unset;
    std::atomic<Mode> m_mode = NotInitialized;
    bool m_decorated = false;
    bool m_ownsGlfw = false;
    /// A manual run was terminated with its application started on the host's thread.
    bool m_isManualRunPaused = false;
};
