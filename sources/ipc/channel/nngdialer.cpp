#include "ipc/channel/nngdialer.h"

#include "ipc/channel/channel.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
constexpr int k_attempts = 100;
constexpr auto k_attemptInterval = std::chrono::milliseconds(100);

void Say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

int Fail(const char* line)
{
    Say(line);
    return -1;
}
} // namespace

NNGDialer::NNGDialer() : m_channel(std::make_unique<IPC::Channel>()) {}

NNGDialer::~NNGDialer() = default;

bool NNGDialer::Connect()
{
    if (m_valid)
        return true;
    if (!m_channel->Dial())
    {
        Say("Attempting to connect to Tevoran, please wait...");
        return false;
    }
    m_valid = true;
    return true;
}

int NNGDialer::SendMessage(int id, std::string text)
{
    text.insert(0, reinterpret_cast<const char*>(&id), sizeof id);
    return SendMessage(text.data(), text.size());
}

/// An instance that has no room for another sender turns it away before reading anything, so the message is sent
/// again, for a while, as to an instance that serves one sender at a time.
int NNGDialer::SendMessage(void* bytes, size_t count)
{
    if (!m_valid)
        return Fail("ERROR: Cannot send message from invalid dialer.");

    const std::string_view message(static_cast<const char*>(bytes), count);
    for (int attempt = 1;; ++attempt)
    {
        const Outcome outcome = Exchange(message);
        if (outcome == Outcome::TurnedAway && attempt == k_attempts)
            return Fail("ERROR: Failed to send message via NNG.");
        if (outcome != Outcome::TurnedAway)
            return outcome == Outcome::Answered ? 0 : -1;
        std::this_thread::sleep_for(k_attemptInterval);
    }
}

NNGDialer::Outcome NNGDialer::Exchange(std::string_view message)
{
    const int departures = m_channel->GetDepartureCount();
    if (!m_channel->Send(message))
    {
        if (m_channel->WasTurnedAway())
            return Outcome::TurnedAway;
        Fail("ERROR: Failed to send message via NNG.");
        return Outcome::Failed;
    }

    for (;;)
    {
        const std::optional<std::string> reply = m_channel->Receive();
        if (reply && reply->starts_with(IPC::k_endMarker))
            return Outcome::Answered;
        if (reply)
            Say(reply->c_str());
        else if (m_channel->GetDepartureCount() != departures && m_channel->WasTurnedAway())
            return Outcome::TurnedAway;
        else if (m_channel->GetDepartureCount() != departures)
        {
            Fail("ERROR: The connection was lost before the command had finished.");
            return Outcome::Failed;
        }
    }
}
