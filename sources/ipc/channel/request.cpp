#include "ipc/channel/request.h"

#include "ipc/channel/channel.h"

#include <algorithm>
#include <thread>

namespace IPC
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto k_retryInterval = std::chrono::milliseconds(100);

std::chrono::milliseconds Remaining(Clock::time_point end)
{
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()), std::chrono::milliseconds(0));
}

/// Whether the instance greets, or turns away, a connection of its own within the time: it then still comes to its
/// socket, and so to the commands that wait there, whoever sent them. Its backlog may be full for a moment.
bool IsServing(std::chrono::milliseconds patience)
{
    const Clock::time_point end = Clock::now() + patience;
    Channel probe;
    while (!probe.Dial(Remaining(end)))
    {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(k_retryInterval);
    }
    const int departures = probe.GetDepartureCount();
    while (Clock::now() < end)
    {
        probe.Receive();
        if (probe.IsGreeted() || probe.GetDepartureCount() != departures)
            return true;
    }
    return false;
}

/// Full when turned away this once, or when a connection made again finds no room for `forRoom`. A command that waits
/// behind another sender's, or runs long without a reply, is waited for as long as the instance serves.
RequestOutcome Exchange(Channel& channel, std::string_view command, const Patience& patience,
                        std::chrono::milliseconds forRoom, const std::function<void(const std::string&)>& show)
{
    const int departures = channel.GetDepartureCount();
    if (!channel.Send(command, patience.forAnswer, forRoom))
        return channel.WasTurnedAway() ? RequestOutcome::Full : RequestOutcome::NotSent;

    bool isWhole = true;
    for (Clock::time_point deadline = Clock::now() + patience.forAnswer;;)
    {
        if (Clock::now() >= deadline)
        {
            if (!IsServing(patience.forGreeting))
                break;
            deadline = Clock::now() + patience.forAnswer;
        }
        const std::optional<std::string> reply = channel.Receive();
        if (reply && reply->starts_with(k_endMarker))
            return isWhole ? RequestOutcome::Answered : RequestOutcome::ReplyTooLong;
        if (reply)
        {
            if (channel.WasTooLong())
                isWhole = false;
            else
                show(*reply);
            deadline = Clock::now() + patience.forAnswer;
        }
        else if (channel.GetDepartureCount() != departures)
            return channel.WasTurnedAway() ? RequestOutcome::Full : RequestOutcome::Lost;
    }
    channel.HangUp();
    return RequestOutcome::Unanswered;
}
} // namespace

/// An instance that has no room for another sender turns it away before reading anything, so the command is sent
/// again, as to an instance that serves one sender at a time.
RequestOutcome Request(Channel& channel, std::string_view command, const Patience& patience,
                       const std::function<void(const std::string&)>& show)
{
    const Clock::time_point giveUp = Clock::now() + patience.forRoom;
    for (;;)
    {
        const RequestOutcome outcome = Exchange(channel, command, patience, Remaining(giveUp), show);
        const Clock::time_point now = Clock::now();
        if (outcome != RequestOutcome::Full || now >= giveUp)
            return outcome;
        std::this_thread::sleep_for(std::min<Clock::duration>(k_retryInterval, giveUp - now));
    }
}
} // namespace IPC
