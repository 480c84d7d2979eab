#include "ipc/channel/nngdialer.h"

#include "ipc/channel/channel.h"

#include <cstdio>

namespace
{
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

int NNGDialer::SendMessage(void* bytes, size_t count)
{
    if (!m_valid)
        return Fail("ERROR: Cannot send message from invalid dialer.");

    const int departures = m_channel->GetDepartureCount();
    if (!m_channel->Send({static_cast<const char*>(bytes), count}))
        return Fail("ERROR: Failed to send message via NNG.");

    for (;;)
    {
        const std::optional<std::string> reply = m_channel->Receive();
        if (reply && reply->starts_with(IPC::k_endMarker))
            return 0;
        if (reply)
            Say(reply->c_str());
        else if (m_channel->GetDepartureCount() != departures)
            return Fail("ERROR: The connection was lost before the command had finished.");
    }
}
