/*
 * Receives one message at a time on its own thread, runs the command it names and sends the
 * replies back, closing each answer with the end marker. `Handle` does not return to `Serve` until
 * the command is finished or the listener stops, so the next message waits until then.
 */
#include "ipc/nnglistener.h"

#include "ipc/channel/channel.h"
#include "ipc/ipccommand.h"
#include "zrframework/zrlog.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
constexpr auto k_replyInterval = std::chrono::milliseconds(10);
constexpr const char* k_tooLong = "The command was not run: it is longer than 1 MiB.";
} // namespace

NNGListener::NNGListener(Core* core) : m_core(core), m_channel(std::make_unique<IPC::Channel>())
{
    // The thread starts in the body, when every member, `m_stop` among them, has been initialised.
    // Without it the listener is idle and the destructor has nothing to join.
    if (m_channel->Listen())
        m_thread = std::thread(&NNGListener::Serve, this);
    else
        QZERROR("Failed to begin listening on NNG socket.");
}

NNGListener::~NNGListener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void NNGListener::Serve()
{
    while (!m_stop)
    {
        const std::optional<std::string> message = m_channel->Receive();
        if (message && m_channel->WasTooLong())
            RefuseTooLong();
        else if (message)
            Handle(*message);
    }
}

void NNGListener::RefuseTooLong()
{
    // The string is built first, since adding a char to the bare pointer would only move the
    // pointer. The zero ends the reply for its reader.
    Answer(std::string(k_tooLong) + '\0');
    Answer(std::string(IPC::k_endMarker));
}

/// A message that is too short or names no command gets the end marker alone.
void NNGListener::Handle(const std::string& message)
{
    uint32_t id = 0;
    if (message.size() >= sizeof id)
    {
        // Copied, because the bytes of a string need not be aligned for a `uint32_t`. A message of
        // just these four bytes leaves an empty payload, passed on as null and 0.
        std::memcpy(&id, message.data(), sizeof id);
        if (const std::shared_ptr<IPCCommand> command = IPCCommand::Create(id, m_core))
        {
            const std::string payload = message.substr(sizeof id);
            command->Execute(payload.empty() ? nullptr : payload.data(), payload.size());
            ForwardReplies(*command);
        }
    }
    Answer(std::string(IPC::k_endMarker));
}

void NNGListener::ForwardReplies(IPCCommand& command)
{
    while (!command.IsFinished())
    {
        if (m_stop)
            return command.Cancel();
        // Set before the reply is sent, so the sending counts towards the 10 ms. Each round sends
        // one reply at most: five that wait take five rounds.
        const auto next = std::chrono::steady_clock::now() + k_replyInterval;
        if (command.HasReply())
            Answer(command.PopReply() + '\0');
        m_channel->KeepUp();
        std::this_thread::sleep_until(next);
    }
}

/// What was meant for a sender that has gone reaches nobody.
void NNGListener::Answer(const std::string& message)
{
    if (m_channel->Answer(message) == IPC::Channel::Delivery::Failed)
    {
        std::puts("ERROR: Failed to send message via NNG.");
        std::fflush(stdout);
    }
}
