#pragma once

#include "platform/fs.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{
struct Message
{
    enum class Icon
    {
        Warning,
        Error,
        Question
    };

    std::string caption;
    std::string text;
    Icon icon = Icon::Warning;
    /// With none, the box has a single "OK".
    std::vector<std::string> buttons;
};

struct FileFilter
{
    std::string description;
    /// Wildcard patterns separated by semicolons, such as "*.tif;*.tiff".
    std::string patterns;
};

struct FileRequest
{
    std::string title;
    std::vector<FileFilter> filters;
    bool save = false;
};

/// Modal dialogs. Each call blocks its thread until the user answers, and may come from any thread.
class IDialogs
{
public:
    virtual ~IDialogs() = default;

    /// The index of the button pressed. Closing a box of three buttons presses the last; closing any other box, or
    /// failing to show it, gives nothing.
    virtual std::optional<size_t> ShowMessage(const Message& message) = 0;

    /// Nothing if the user cancels or the dialog cannot be shown.
    virtual std::optional<fs::path> ChooseFile(const FileRequest& request) = 0;

    struct CheckedAnswer
    {
        size_t button = 0;
        bool isTicked = false;
    };
    /// A message with a check box such as "Do not show this again". Where the desktop's boxes have none, a second
    /// question asks it once the first is answered. Nothing if the message went unanswered.
    virtual std::optional<CheckedAnswer> ShowMessageWithCheckBox(const Message& message, const std::string& checkBox);
};

/// Whether somebody can answer a dialog: there is a display, and TEVORAN_UNATTENDED is not set.
bool IsInteractive();

/// The dialogs in use. The desktop's own return at once, unanswered, unless `IsInteractive`.
std::shared_ptr<IDialogs> GetDialogs();

/// Replaces the dialogs for the whole process; null brings back the desktop's.
void SetDialogs(std::shared_ptr<IDialogs> dialogs);
} // namespace Platform
