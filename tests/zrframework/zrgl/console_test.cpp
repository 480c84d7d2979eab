#include "zrframework/zrgl/zrglcontext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
/// Standard output goes to another file for the life of the object.
class RedirectedOutput
{
public:
    explicit RedirectedOutput(int descriptor) : m_saved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        dup2(descriptor, STDOUT_FILENO);
    }
    ~RedirectedOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

/// A pseudo-terminal: what is written to its terminal end is read at the other.
class PseudoTerminal
{
public:
    PseudoTerminal() : m_controller(posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (m_controller >= 0 && grantpt(m_controller) == 0 && unlockpt(m_controller) == 0)
            m_terminal = open(ptsname(m_controller), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        close(m_terminal);
        close(m_controller);
    }

    int GetTerminal() const { return m_terminal; }

    /// What has arrived once `length` bytes have, or what came within a few seconds. A terminal may hand on
    /// separate writes in separate reads, so one read is not enough.
    std::string Read(size_t length) const
    {
        constexpr int k_patienceMilliseconds = 5000;
        std::string arrived;
        pollfd ready{m_controller, POLLIN, 0};
        char bytes[256];
        while (arrived.size() < length && poll(&ready, 1, k_patienceMilliseconds) == 1)
        {
            const ssize_t count = read(m_controller, bytes, sizeof bytes);
            if (count <= 0)
                break;
            arrived.append(bytes, size_t(count));
        }
        return arrived;
    }

private:
    int m_controller;
    int m_terminal = -1;
};
} // namespace

TEST(ConsoleColor, ColoursATerminalWithEscapesAndTheHighByteCannotColour)
{
    PseudoTerminal terminal;
    ASSERT_GE(terminal.GetTerminal(), 0);

    int yellow = 0, underscored = 0;
    {
        RedirectedOutput output(terminal.GetTerminal());
        yellow = SetConsoleColor(14, 1);
        underscored = SetConsoleColor(0x1F, 0x80);
    }
    EXPECT_NE(yellow, 0);
    EXPECT_NE(underscored, 0);
    const std::string expected = "\x1b[0;93m\x1b[0;97;44;4m";
    EXPECT_EQ(terminal.Read(expected.size()), expected);
}

TEST(ConsoleColor, LeavesAnythingButATerminalUntouched)
{
    FILE* file = std::fopen("console.txt", "w+");
    ASSERT_NE(file, nullptr);
    {
        RedirectedOutput output(fileno(file));
        EXPECT_EQ(SetConsoleColor(14, 1), 0);
    }
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}
