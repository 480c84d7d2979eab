#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace IPC
{
class Channel;
}

/// Sends commands to the instance that this user is running on this machine (docs/protocol.md). For one thread at a
/// time. Replies and failures go to standard output.
class NNGDialer
{
public:
    NNGDialer();
    ~NNGDialer();

    /// Tries once.
    bool Connect();

    /// These wait until the command has finished and return 0, or -1 if it was not sent or the instance went away.
    /// The instance drops the last byte of a text, so end it with a zero.
    int SendMessage(int id, std::string text);
    /// The bytes hold the id already.
    int SendMessage(void* bytes, size_t count);

private:
    enum class Outcome
    {
        Answered,
        TurnedAway,
        Failed
    };

    /// Sends the message and shows the replies until the end marker.
    Outcome Exchange(std::string_view message);

    bool m_valid = false;
    std::unique_ptr<IPC::Channel> m_channel;
};
