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

    /// Tries once, waiting up to 10 s while the instance's queue of new connections is full, and then says that it is
    /// full. Where no instance listens, says so at once.
    bool Connect();

    /// These wait until the command has finished and return 0, or -1 if it was not sent, the instance went away, had
    /// no room for another sender for 10 s, sent a reply longer than 4 MiB, which is not read, or sent nothing for a
    /// minute and then greeted no new connection, as one stuck in a command does. The instance drops the last byte of a
    /// text, so end it with a zero.
    int SendMessage(int id, std::string text);
    /// The bytes hold the id already.
    int SendMessage(void* bytes, size_t count);

private:
    bool m_valid = false;
    std::unique_ptr<IPC::Channel> m_channel;
};
