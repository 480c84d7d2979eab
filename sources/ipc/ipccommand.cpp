/*
 * Makes a command from its id and gives all commands their shared machinery: a locked queue of
 * replies, the finished and cancelled flags, and the hand-over of work to other threads. A
 * command's threads push replies and at last finish it, while the listener pops them until
 * `IsFinished`. Work handed over holds a reference to the command, and the last reference to go
 * queues its destruction on the frame thread.
 */
#include "ipc/ipccommand.h"

#include "ipc/ipccommands.h"
#include "taskmanager/taskmanager.h"

#include <map>
#include <string_view>

namespace
{
template <class Command>
std::shared_ptr<IPCCommand> Make(Core* core)
{
    return IPCCommand::Make<Command>(core);
}

using Factory = std::shared_ptr<IPCCommand> (*)(Core*);

const std::map<IPCCommandId, Factory> k_commands = {
    {IPCCommandId::OpenProject, Make<OpenProjectCommand>},
    {IPCCommandId::CreateProject, Make<CreateProjectCommand>},
    {IPCCommandId::ImportShaderSettings, Make<ImportShaderSettingsCommand>},
    {IPCCommandId::ExportShaderSettings, Make<ExportShaderSettingsCommand>},
    {IPCCommandId::RefreshLists, Make<RefreshListsCommand>},
    {IPCCommandId::PlayPresentation, Make<PlayPresentationCommand>},
    {IPCCommandId::JoinServer, Make<JoinServerCommand>},
    {IPCCommandId::ShootConfetti, Make<ShootConfettiCommand>},
    {IPCCommandId::DisplayMessage, Make<DisplayMessageCommand>},
    {IPCCommandId::Authenticate, Make<AuthenticateCommand>},
    {IPCCommandId::Shutdown, Make<ShutdownCommand>},
};
/// A reply ends at its first zero byte, so one that it echoes from the command is written as the two characters \0.
std::string EscapeZeros(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
        escaped += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return escaped;
}
} // namespace

std::shared_ptr<IPCCommand> IPCCommand::Create(uint32_t id, Core* core)
{
    const auto command = k_commands.find(IPCCommandId(id));
    return command != k_commands.end() ? command->second(core) : nullptr;
}

/// A frame that never comes, at the end of the process, still destroys the command, with the task that holds it.
void IPCCommand::DestroyInAFrame(IPCCommand* command)
{
    // A `std::function` must be copyable and a `unique_ptr` is not, so the task shares one. The
    // reset destroys the command in that frame even if a copy of the task lives on.
    auto owned = std::make_shared<std::unique_ptr<IPCCommand>>(command);
    TaskManager::GetInstance().PushMainThreadTask([owned] { owned->reset(); });
}

void IPCCommand::Reply(const std::string& text)
{
    // Escaped before the lock is taken, so that other threads wait only for the push.
    std::string line = EscapeZeros(text);
    const std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(line));
}

bool IPCCommand::HasReply()
{
    const std::lock_guard lock(m_mutex);
    return !m_replies.empty();
}

std::string IPCCommand::PopReply()
{
    const std::lock_guard lock(m_mutex);
    std::string reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

// The flag is read before the queue. In the other order, a last reply and the finish could both
// fall between the two reads, and that reply would be left behind.
bool IPCCommand::IsFinished() { return m_finished && !HasReply(); }

void IPCCommand::FinishWith(const std::string& reply)
{
    // The reply goes first: once the command is finished with an empty queue, the listener stops
    // asking.
    Reply(reply);
    Finish();
}

std::string IPCCommand::GetText(const char* payload, size_t size)
{
    // An empty payload may come as a null pointer, which is not read here. Four bytes "abc" and a
    // zero give "abc"; the last byte is dropped whatever it is.
    return size > 0 ? std::string(payload, size - 1) : std::string();
}

std::vector<std::string> IPCCommand::Split(const std::string& text, char separator)
{
    // Starts with one field, so the result is never empty: "" gives one empty field, and "a,,b"
    // split at commas gives "a", "" and "b".
    std::vector<std::string> fields(1);
    for (const char c : text)
    {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::function<void()> IPCCommand::UnlessCancelled(std::function<void()> work)
{
    // `self` is what keeps a `this` captured in `work` valid. Cancellation is looked at once,
    // before `work` starts, so long work has to ask `IsCancelled` itself.
    return [self = shared_from_this(), work = std::move(work)] {
        if (self->IsCancelled())
            self->Finish();
        else
            work();
    };
}

void IPCCommand::OnFrameThread(std::function<void()> work)
{
    TaskManager::GetInstance().PushMainThreadTask(UnlessCancelled(std::move(work)));
}

void IPCCommand::OnWorker(std::function<void()> work)
{
    TaskManager::GetInstance().PushTask(UnlessCancelled(std::move(work)));
}
