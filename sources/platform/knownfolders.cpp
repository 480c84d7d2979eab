/*
 * Finds the user's standard folders from environment variables, the desktop's list of folders and
 * the password database, with fixed names below the home as fallbacks. Nothing is cached, so a
 * changed environment shows at the next call. The lookup of a user folder calls back into the
 * public function for the configuration folder, where that list lies.
 */
#include "platform/knownfolders.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Platform
{
namespace
{
fs::path FromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

fs::path GetHome()
{
    if (fs::path home = FromEnvironment("HOME"); !home.empty())
        return home;

    passwd entry{};
    passwd* found = nullptr;
    char strings[4096];
    getpwuid_r(getuid(), &entry, strings, sizeof(strings), &found);
    // `pw_dir` points into `strings`, so it has to be copied into the returned path before this
    // function ends.
    return found ? found->pw_dir : "";
}

fs::path InHome(const std::string& name)
{
    const fs::path home = GetHome();
    // An empty home stays empty; joining the name to it would give a path relative to the working
    // directory.
    return home.empty() ? home : home / name;
}

/// By the XDG rules a relative value is ignored.
fs::path GetBaseFolder(const char* variable, const char* fallback)
{
    const fs::path folder = FromEnvironment(variable);
    return folder.is_absolute() ? folder : InHome(fallback);
}

/// The desktop names these folders in the user's language, in lines such as XDG_MUSIC_DIR="$HOME/Musik".
fs::path GetUserFolder(const std::string& key, const char* fallback)
{
    const std::string prefix = key + "=\"";
    const std::string_view home = "$HOME";
    std::ifstream list((GetKnownFolder(KnownFolder::Config) / "user-dirs.dirs").string());
    for (std::string line; std::getline(list, line);)
    {
        if (!line.starts_with(prefix) || !line.ends_with('"'))
            continue;
        // Cuts off the prefix and the closing quote: XDG_MUSIC_DIR="$HOME/Musik" has 27 characters
        // and a prefix of 15, which leaves the 11 of $HOME/Musik.
        const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with(home))
            return InHome(value.substr(home.size()));
        if (value.starts_with('/'))
            return value;
    }
    // Also the way out when the list cannot be opened, as the first read then fails.
    return InHome(fallback);
}

fs::path GetTempFolder()
{
    for (const char* variable : {"TEMP", "TMPDIR"})
        if (fs::path folder = FromEnvironment(variable); !folder.empty())
            return folder;
    return P_tmpdir;
}
} // namespace

fs::path GetKnownFolder(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::Home:
        return GetHome();
    case KnownFolder::Config:
        return GetBaseFolder("XDG_CONFIG_HOME", ".config");
    case KnownFolder::State:
        return GetBaseFolder("XDG_STATE_HOME", ".local/state");
    case KnownFolder::Data:
        return GetBaseFolder("XDG_DATA_HOME", ".local/share");
    case KnownFolder::Documents:
        return GetUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::Pictures:
        return GetUserFolder("XDG_PICTURES_DIR", "Pictures");
    case KnownFolder::Videos:
        return GetUserFolder("XDG_VIDEOS_DIR", "Videos");
    case KnownFolder::Music:
        return GetUserFolder("XDG_MUSIC_DIR", "Music");
    case KnownFolder::Programs:
        return "/opt";
    case KnownFolder::Temp:
        return GetTempFolder();
    }
    return {};
}

fs::path GetModuleFolder()
{
    Dl_info info{};
    link_map* module = nullptr;
    // The address of a function in this very file identifies the module that contains it.
    dladdr1(reinterpret_cast<void*>(&GetHome), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP);

    // The loader leaves the program itself unnamed.
    const bool isLibrary = module && module->l_name[0] != '\0';
    boost::system::error_code error;
    // On an error `canonical` returns an empty path, and so does this function.
    return fs::canonical(isLibrary ? module->l_name : "/proc/self/exe", error).parent_path();
}
} // namespace Platform
