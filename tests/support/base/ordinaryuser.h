#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/// Gives up, for this process and for good, root's power to read and write past a file's permissions, while it keeps
/// root's identity: it is then held to the permissions of the owner of the files that it made. For a child process,
/// since tests run as root. False where that fails.
inline bool BecomeOrdinaryUser()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}
