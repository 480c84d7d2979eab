#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/// The frame thread of the asynchronous modes: it starts up, then runs one frame per request.
/// Requests may come from any thread; `Start`, `Wait` and `Stop` come from the host's.
class FrameWorker
{
public:
    /// All three run on the worker.
    struct Duties
    {
        /// Nonzero is a failure, after which no frame runs.
        std::function<int()> startUp;
        /// False ends the run.
        std::function<bool()> frame;
        /// The worker's last act, however the run ends.
        std::function<void()> leave;
    };

    ~FrameWorker() { Stop(); }

    /// Returns the start-up's result once it has one. The first frame follows by itself; with `continuous`, all do.
    int Start(Duties duties, bool continuous);
    bool IsStarted() const { return m_thread.joinable(); }

    /// A request made while another is pending merges with it.
    void Request();
    /// Returns when no frame is pending or running: false if that is because the run has ended.
    bool Wait();
    /// Lets the current frame finish and joins the worker.
    void Stop();

private:
    bool TakeRequest();
    void Serve(const Duties& duties, bool continuous);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_updateRequested = false;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
