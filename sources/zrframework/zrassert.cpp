/*
 * Puts failed assertions, questions, errors and notices to the user in a dialog, and prints the
 * same text to stdout first. A failed assertion is logged before the user is asked, and the answer
 * then decides whether that check goes quiet, the debugger breaks in, or the program just goes on.
 * A failed check is only logged, with no dialog.
 */
#include "zrframework/zrassert.h"

#include "platform/dialogs.h"
#include "platform/process.h"
#include "zrframework/zrstrings.h"

#include <cstdio>

namespace
{
using Platform::Message;

constexpr size_t k_maxMessageLength = 2047;

std::string FormatDialogText(const char* format, va_list arguments)
{
    std::string text = ZR::FormatV(format, arguments);
    if (text.size() > k_maxMessageLength)
    {
        // The desktop refuses text that ends inside a UTF-8 sequence.
        size_t length = k_maxMessageLength;
        // Here text[length] is the first byte to be cut off. If a three-byte character starts at
        // byte 2046, byte 2047 continues it, so the length steps back to 2046 and the whole
        // character goes.
        while (length > 0 && (text[length] & 0xC0) == 0x80)
            --length;
        text.resize(length);
    }
    return text + '\n';
}

std::optional<size_t> Show(const Message& message)
{
    std::printf("%s\n%s\n", message.caption.c_str(), message.text.c_str());
    std::fflush(stdout);
    return Platform::GetDialogs()->ShowMessage(message);
}

void LogWarningAt(const char* file, int line, const std::string& text)
{
    // The finished text goes in as an argument, since a percent sign in it would be read as a
    // format if it were passed directly.
    Print(LogWarning, "%s", text.c_str());
    PrintFunc("File:%s\nline:%d\n", file, line);
}
} // namespace

int AssertMessageV(const char* file, int line, const char* expression, const char* format, va_list arguments)
{
    // The buttons must stay in the order of ZR::AssertChoice, because the index of the pressed one
    // is returned as that enum.
    const Message message{.caption = ZR::Format("QZASSERT failed at: %s(%d)", file, line),
                          .text = FormatDialogText(format, arguments) + ZR::Format("%s - is false\n", expression),
                          .buttons = {"Debug", "Ignore", "Continue"}};
    return static_cast<int>(Show(message).value_or(ZR::AssertContinue));
}

int AssertMessage(const char* file, int line, const char* expression, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int choice = AssertMessageV(file, line, expression, format, arguments);
    va_end(arguments);
    return choice;
}

int Ask(const std::vector<std::string>& options, const char* format, ...)
{
    QZASSERT(options.size() > 1 && options.size() < 4, "Should be 2 or 3");

    va_list arguments;
    va_start(arguments, format);
    Message message{
        .caption = "Question", .text = FormatDialogText(format, arguments), .icon = Message::Icon::Question};
    va_end(arguments);

    // With any other number of options the dialog gets no buttons of its own, and the result is
    // k_noAnswer whatever was pressed.
    if (options.size() == 2 || options.size() == 3)
        message.buttons = options;
    const std::optional<size_t> pressed = Show(message);
    return pressed && !message.buttons.empty() ? static_cast<int>(*pressed) : ZR::k_noAnswer;
}

void ErrorMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Show({.caption = "Error", .text = FormatDialogText(format, arguments)});
    va_end(arguments);
}

void NotificationMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Show({.caption = "Notification", .text = FormatDialogText(format, arguments)});
    va_end(arguments);
}

void ZR::ReportFailedAssertion(std::atomic<bool>& ignored, const char* file, int line, const char* expression,
                               const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatV(format, arguments);
    va_end(arguments);

    // Log lines and the DumpLog hook come before the dialog, so the record exists even if the user
    // breaks into the debugger or ends the program there.
    LogWarningAt(file, line, Format("%s(%d): %s", file, line, expression));
    LogWarningAt(file, line, message);
    if (const auto saveHostLog = DumpLog)
        saveHostLog();

    const int choice = AssertMessage(file, line, expression, "%s", message.c_str());
    // Ignore sets the flag of this one QZASSERT site. After Continue the flag stays clear, so the
    // next failure there asks again.
    if (choice == AssertIgnore)
        ignored = true;
    else if (choice == AssertDebug)
        Platform::RaiseBreakpoint();
}

bool ZR::ReportFailedCheck(const char* file, int line, const char* expression, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatV(format, arguments);
    va_end(arguments);

    Print(LogError, "%s", message.c_str());
    PrintFunc("Check: %s - is false\nFile:%s\nline:%d\n", expression, file, line);
    return false;
}
