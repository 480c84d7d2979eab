#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace IPC
{
class Channel;

/// How long a sender waits for an instance.
struct Patience
{
    /// For room at an instance that turns senders away because it holds as many as it takes.
    std::chrono::milliseconds forRoom = std::chrono::seconds(10);
    /// For the instance to take the command, and then for each reply: a long command sends its progress meanwhile.
    /// Once it has passed without a reply, the sender waits on while the instance still greets new connections.
    std::chrono::milliseconds forAnswer = std::chrono::seconds(60);
    /// For the greeting on a new connection, which an instance gives whenever it comes to its socket, also between
    /// the replies of a long command: one that does not greet in this time is stuck.
    std::chrono::milliseconds forGreeting = std::chrono::seconds(5);
};

enum class RequestOutcome
{
    Answered,
    /// The instance turned the sender away for all of `Patience::forRoom`.
    Full,
    /// Nothing came for `Patience::forAnswer`, and the instance greeted no new connection after that: it is stuck.
    /// The connection was hung up, so what may still come is not taken, though the command may still run.
    Unanswered,
    /// The connection closed before the end marker.
    Lost,
    /// A reply was longer than the sender takes: it was passed over unread, and the answer read on to its end marker.
    ReplyTooLong,
    NotSent
};

/// Sends one command through a channel that has dialled, and hands `show` each reply that it takes up to the end
/// marker.
RequestOutcome Request(Channel& channel, std::string_view command, const Patience& patience,
                       const std::function<void(const std::string&)>& show);
} // namespace IPC
