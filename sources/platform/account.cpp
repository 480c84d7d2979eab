/*
 * Looks up the process's effective user id, not the real one, in the system's account database.
 */
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

namespace Platform
{
std::string GetAccountName()
{
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 16384> strings;
    getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found);
    // `found` is null both when no entry exists and when the lookup fails. The name points into
    // `strings`, so it is copied out here.
    return found ? found->pw_name : "";
}
} // namespace Platform
