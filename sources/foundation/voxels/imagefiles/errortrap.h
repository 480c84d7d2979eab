#pragma once

#include <array>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

/// Turns the error of a C library, whose handler must not return, into an exception thrown outside the library.
class ErrorTrap
{
public:
    /// `calls` may be left by a long jump, so it must hold nothing that has a destructor.
    template <class Calls>
    void Run(Calls calls)
    {
        if (setjmp(m_return))
            throw std::runtime_error(m_message.data());
        calls();
    }

    /// For the library's error handler, during Run.
    [[noreturn]] void Fail(const char* message)
    {
        std::snprintf(m_message.data(), m_message.size(), "%s", message);
        std::longjmp(m_return, 1);
    }

private:
    std::jmp_buf m_return;
    std::array<char, 256> m_message{};
};
