#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Core;

/// The commands that another program may send (docs/protocol.md). Their values are the protocol's.
enum class IPCCommandId : uint32_t
{
    OpenProject,
    CreateProject,
    ImportShaderSettings,
    ExportShaderSettings,
    RefreshLists,
    PlayPresentation,
    JoinServer,
    ShootConfetti,
    DisplayMessage,
    Authenticate,
    Shutdown
};

/// One command from the local channel, from the moment it arrives until its last reply is out.
///
/// The listener calls `Execute` on its own thread and forwards the replies until the command is finished. Work that
/// the command hands to other threads keeps it alive, so the listener may let go of it at any time: it then cancels
/// the command, which finishes as soon as it can without touching `Core` again.
class IPCCommand : public std::enable_shared_from_this<IPCCommand>
{
public:
    /// Null for an id that names no command this build has.
    static std::shared_ptr<IPCCommand> Create(uint32_t id, Core* core);

    /// Every command is made here. What a command holds may reach the projects and their renderers, whose GL objects
    /// belong to the frame thread, while its last reference may fall on the listener's thread or on a worker: so it is
    /// destroyed in a coming frame, on the frame thread, whoever lets go of it last.
    template <class Command>
    static std::shared_ptr<Command> Make(Core* core)
    {
        return std::shared_ptr<Command>(new Command(core, Key()), &DestroyInAFrame);
    }

    /// Only `Make` has one, so that no command is made in another way.
    class Key
    {
        friend class IPCCommand;
        Key() = default;
    };

    IPCCommand(Core* core, Key) : m_core(core) {}
    virtual ~IPCCommand() = default;

    /// The payload ends in one byte that is not part of the text. The command copies what it needs.
    virtual void Execute(const char* payload, size_t size) = 0;

    /// Any thread may reply. A zero byte in the text goes out as the two characters \0.
    void Reply(const std::string& text);
    bool HasReply();
    /// The oldest reply. Only after `HasReply`.
    std::string PopReply();
    /// Whether the command is done and every reply has been taken.
    bool IsFinished();

    /// The listener is going away: the command finishes without doing more.
    void Cancel() { m_isCancelled = true; }
    bool IsCancelled() const { return m_isCancelled; }

protected:
    /// The text of a payload: all but its last byte.
    static std::string GetText(const char* payload, size_t size);
    /// Split at every `separator`; two in a row give an empty field.
    static std::vector<std::string> Split(const std::string& text, char separator);

    void Finish() { m_finished = true; }
    /// Replies, then finishes.
    void FinishWith(const std::string& reply);

    /// Runs `work` in a coming frame, or finishes the command if it has been cancelled by then.
    void OnFrameThread(std::function<void()> work);
    /// Runs `work` on a worker of the application's pool.
    void OnWorker(std::function<void()> work);

    Core* m_core;

private:
    static void DestroyInAFrame(IPCCommand* command);

    /// `work`, keeping the command alive until it runs, or finishing it in place of `work` once cancelled.
    std::function<void()> UnlessCancelled(std::function<void()> work);

    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_isCancelled = false;
    std::deque<std::string> m_replies;
    std::mutex m_mutex;
};
