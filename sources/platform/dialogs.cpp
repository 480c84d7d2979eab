/*
 * Shows message boxes and file choosers by running zenity as a child process, and reads the user's
 * choice from its exit code and from what it prints into a pipe. The dialog class only builds
 * options and interprets answers; one helper does the spawning, reading and waiting. A
 * process-wide replacement, guarded by a mutex, can stand in for the desktop's dialogs.
 */
#include "platform/dialogs.h"

#include "platform/childprocess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace Platform
{
namespace
{
struct Answer
{
    int exitCode = 0;
    std::string output;
};

constexpr int k_accepted = 0;
constexpr int k_dismissed = 1;

bool IsSet(const char* variable)
{
    // A variable that is set but empty counts as not set.
    const char* value = std::getenv(variable);
    return value && *value;
}

std::unique_ptr<ChildProcess> SpawnZenity(std::vector<std::string> options, int output)
{
    options.insert(options.begin(), "zenity");
    // Zenity reads its options in the locale's character set, and under LANG=C refuses any text outside ASCII.
    std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
    // An inherited LC_ALL is dropped, because with two entries of one name it would be unclear
    // which of them counts.
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("LC_ALL="))
            environment.emplace_back(*variable);
    return ChildProcess::Spawn(std::move(options), output, ChildProcess::Errors::Inherited, std::move(environment));
}

std::string ReadLine(int descriptor)
{
    std::string text;
    char buffer[512];
    for (ssize_t length; (length = TEMP_FAILURE_RETRY(read(descriptor, buffer, sizeof(buffer)))) > 0;)
        text.append(buffer, length);
    // Just one newline goes, the one that ends the output, so a file name that itself ends in a
    // newline keeps its own.
    if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

/// The dialog is a process of its own, so it works from any thread and even while this process is crashing. No shell
/// sees the options.
std::optional<Answer> RunZenity(std::vector<std::string> options)
{
    int ends[2];
    if (!IsInteractive() || pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;

    const std::unique_ptr<ChildProcess> child = SpawnZenity(std::move(options), ends[1]);
    // The parent's copy of the writing end must be closed before the read, or the pipe would never
    // report its end and the read would hang. If the spawn failed, this leaves no writer and the
    // read returns empty at once.
    close(ends[1]);
    std::string output = ReadLine(ends[0]);
    close(ends[0]);

    // Waiting comes after reading: a child that had filled the pipe could not exit until somebody
    // emptied it.
    const std::optional<int> exitCode = child ? child->Wait() : std::nullopt;
    if (!exitCode)
        return std::nullopt;
    return Answer{*exitCode, std::move(output)};
}

} // namespace

std::optional<IDialogs::CheckedAnswer> IDialogs::ShowMessageWithCheckBox(const Message& message,
                                                                         const std::string& checkBox)
{
    const std::optional<size_t> button = ShowMessage(message);
    if (!button)
        return std::nullopt;

    const Message question{message.caption, checkBox + "?", Message::Icon::Question, {"Yes", "No"}};
    // "Yes" is button 0. Both "No" and an unanswered second question leave the box unticked, while
    // the answer to the first is kept.
    return CheckedAnswer{*button, ShowMessage(question) == 0};
}

namespace
{
class DesktopDialogs final : public IDialogs
{
public:
    std::optional<size_t> ShowMessage(const Message& message) override
    {
        std::vector<std::string> options = {"--title=" + message.caption, "--text=" + message.text, "--no-markup",
                                            "--width=480"};
        if (message.buttons.empty())
        {
            options.push_back(message.icon == Message::Icon::Error ? "--error" : "--warning");
            const std::optional<Answer> answer = RunZenity(options);
            return answer && answer->exitCode == k_accepted ? std::optional<size_t>(0) : std::nullopt;
        }

        // With --switch the box has no buttons but the extra ones. Pressing one of those prints
        // its label and exits with 1, so the exit code alone does not tell which it was, nor a
        // press from a closed box.
        options.insert(options.end(), {"--question", "--switch"});
        if (message.icon != Message::Icon::Question)
            options.push_back("--icon-name=dialog-warning");
        for (const std::string& button : message.buttons)
            options.push_back("--extra-button=" + button);

        const std::optional<Answer> answer = RunZenity(options);
        if (!answer || answer->exitCode != k_dismissed)
            return std::nullopt;
        // Buttons are told apart by label, so of two with the same label the first is reported.
        if (const auto pressed = std::ranges::find(message.buttons, answer->output); pressed != message.buttons.end())
            return pressed - message.buttons.begin();
        // No label matched, so the box was closed: with three buttons that is index 2, the last.
        return message.buttons.size() == 3 ? std::optional<size_t>(2) : std::nullopt;
    }

    std::optional<fs::path> ChooseFile(const FileRequest& request) override
    {
        std::vector<std::string> options = {"--file-selection", "--title=" + request.title};
        if (request.save)
            options.insert(options.end(), {"--save", "--confirm-overwrite"});
        // Each filter is taken by value because its patterns are rewritten: "*.tif;*.tiff" becomes
        // "*.tif *.tiff", the form zenity expects.
        for (FileFilter filter : request.filters)
        {
            std::ranges::replace(filter.patterns, ';', ' ');
            options.push_back("--file-filter=" + filter.description + " | " + filter.patterns);
        }

        const std::optional<Answer> answer = RunZenity(options);
        if (!answer || answer->exitCode != k_accepted || answer->output.empty())
            return std::nullopt;
        return fs::path(answer->output);
    }
};

std::mutex s_dialogsMutex;
std::shared_ptr<IDialogs> s_replacement;
} // namespace

bool IsInteractive() { return !IsSet("TEVORAN_UNATTENDED") && (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")); }

std::shared_ptr<IDialogs> GetDialogs()
{
    const std::lock_guard lock(s_dialogsMutex);
    // The desktop's dialogs hold no state, so a new object for each call will do. A caller's
    // pointer keeps a replacement alive even if it is swapped out meanwhile.
    return s_replacement ? s_replacement : std::make_shared<DesktopDialogs>();
}

void SetDialogs(std::shared_ptr<IDialogs> dialogs)
{
    const std::lock_guard lock(s_dialogsMutex);
    // The old dialogs leave in the parameter, which outlives the lock, so their destructor does
    // not run with the mutex held by this function.
    s_replacement.swap(dialogs);
}
} // namespace Platform
