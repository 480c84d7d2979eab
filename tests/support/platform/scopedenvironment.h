/*
 * Overrides one environment variable on construction and, on destruction, restores the earlier
 * value or removes the variable if it had none.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        // Copied before `setenv` can replace the text that `previous` points to.
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        setenv(name, value.c_str(), 1);
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() { m_previous ? setenv(m_name, m_previous->c_str(), 1) : unsetenv(m_name); }

private:
    // Kept as a pointer, so the name must outlive this object.
    const char* m_name;
    std::optional<std::string> m_previous;
};
