#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class Core;
class IPCCommand;

namespace IPC
{
class Channel;
}

/// Serves the commands that other programs of this user send to the instance (docs/protocol.md), one at a time, on a
/// thread of its own. An instance that cannot listen, because another one does, serves none.
class NNGListener
{
public:
    explicit NNGListener(Core* core);
    /// Returns within about 100 ms, abandoning a command that is still running.
    ~NNGListener();
    NNGListener(const NNGListener&) = delete;
    NNGListener& operator=(const NNGListener&) = delete;

    bool IsListening() const { return m_thread.joinable(); }

private:
    void Serve();
    void Handle(const std::string& message);
    /// Answers a command that the channel passed over unread.
    void RefuseTooLong();
    void ForwardReplies(IPCCommand& command);
    void Answer(const std::string& message);

    Core* m_core;
    std::unique_ptr<IPC::Channel> m_channel;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};
