/*
 * Sends commands to the running instance and prints what comes back. `Connect` has to succeed
 * before either `SendMessage`, which otherwise prints an error and returns -1. The text form puts
 * the id in front and passes on to the byte form, which blocks in `IPC::Request` until there is an
 * outcome; a failure is then looked up in `k_failures` and printed.
 */
#include "ipc/channel/nngdialer.h"

#include "ipc/channel/channel.h"
#include "ipc/channel/request.h"

#include <cstdio>
#include <map>

namespace
{
using IPC::RequestOutcome;

/// What a request that has not been answered says.
const std::map<RequestOutcome, const char*> k_failures = {
    {RequestOutcome::Full, "ERROR: Tevoran is full: it serves as many senders as it takes. Try again later."},
    {RequestOutcome::Unanswered, "ERROR: Tevoran sent nothing for a minute and takes no new connections, so the "
                                 "answer is no longer awaited; the command may still run."},
    {RequestOutcome::Lost, "ERROR: The connection was lost before the command had finished."},
    {RequestOutcome::ReplyTooLong, "ERROR: Tevoran sent a reply longer than 4 MiB, which was not read."},
    {RequestOutcome::NotSent, "ERROR: Failed to send message via NNG."},
};

void Say(const char* line)
{
    std::puts(line);
    // Where standard output is a pipe it is buffered, so without this a reply would not show until
    // much later.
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
    if (!m_channel->Dial(IPC::Patience().forRoom))
    {
        Say(m_channel->WasTurnedAway() ? k_failures.at(RequestOutcome::Full)
                                       : "Attempting to connect to Tevoran, please wait...");
        return false;
    }
    m_valid = true;
    return true;
}

int NNGDialer::SendMessage(int id, std::string text)
{
    // The id goes in as its raw bytes, in the order in which the listener copies them out: 8 and
    // "Hi" give 08 00 00 00 48 69 on a little-endian machine.
    text.insert(0, reinterpret_cast<const char*>(&id), sizeof id);
    return SendMessage(text.data(), text.size());
}

int NNGDialer::SendMessage(void* bytes, size_t count)
{
    if (!m_valid)
        return Fail("ERROR: Cannot send message from invalid dialer.");
    const RequestOutcome outcome = IPC::Request(*m_channel, std::string_view(static_cast<const char*>(bytes), count),
                                                IPC::Patience(), [](const std::string& reply) { Say(reply.c_str()); });
    // `Answered` has no entry in `k_failures`, where `at` would throw for it, so it is tested
    // first.
    return outcome == RequestOutcome::Answered ? 0 : Fail(k_failures.at(outcome));
}
