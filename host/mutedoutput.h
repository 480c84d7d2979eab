#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

/// The library echoes failed assertions to standard output, which is kept for a command's result.
class MutedOutput
{
public:
    MutedOutput()
    {
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }

    ~MutedOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    const int m_saved = dup(STDOUT_FILENO);
};
