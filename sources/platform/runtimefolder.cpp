#include "platform/runtimefolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace Platform
{
namespace
{
bool IsPrivate(const char* folder)
{
    struct stat status;
    return lstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

fs::path GetRuntimeFolder()
{
    if (const char* session = std::getenv("XDG_RUNTIME_DIR"); session && *session == '/' && IsPrivate(session))
        return session;

    const std::string own = "/tmp/tevoran-" + std::to_string(geteuid());
    mkdir(own.c_str(), S_IRWXU);
    return IsPrivate(own.c_str()) ? own : "";
}
} // namespace Platform
