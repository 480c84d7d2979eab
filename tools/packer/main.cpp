// Packs a folder into the data archive. The same files always give the same bytes.

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"
#include "zrframework/zrlog.h"

#include <cstdio>
#include <set>

namespace
{
// Recurses depth first, with prefix carrying the path inside the archive: a file a.txt in the
// subfolder maps is stored as "maps/a.txt".
void AddFolder(ZR::ZipWriter& archive, const fs::path& folder, const std::string& prefix)
{
    // A directory iterator yields entries in no specified order; the set sorts them by path, so
    // equal folders are archived in equal order.
    const std::set<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    for (const fs::path& entry : entries)
    {
        const std::string name = prefix + entry.filename().string();
        if (fs::is_directory(entry))
        {
            // Added before its contents, so an empty folder still gets an entry.
            archive.AddDirectory((name + '/').c_str());
            AddFolder(archive, entry, name + '/');
        }
        else
        {
            const ZR::FileHandle file = ZR::FileSystem::OpenFile(entry, ZR::IFile::FILE_READ, ZR::Location::WorkingDir);
            archive.AddFile(name, file, ZR::ZipLZ4, /*scrambled*/ true);
        }
    }
}

bool Pack(const fs::path& folder, const fs::path& target, const char* key)
{
    return ZR::ReplaceFile(target, [&](ZR::FileHandle& file) {
        ZR::ZipWriter archive(file, key);
        AddFolder(archive, folder, "");
        // Must come after the last entry is added; its result becomes the callback's.
        return archive.Finish();
    });
}
} // namespace

int main(int argc, char** argv)
{
    // argc counts the program name, so 3 means no KEY and the default one is used. Exit codes: 2
    // for wrong usage, 1 for failure, 0 for success.
    if (argc != 3 && argc != 4)
    {
        std::fputs("usage: tevoran-pack STAGING_DIR OUT.zr [KEY]\n", stderr);
        return 2;
    }

    LoggingFunc = [](const char* format, va_list arguments) { std::vfprintf(stderr, format, arguments); };
    try
    {
        return Pack(argv[1], argv[2], argc == 4 ? argv[3] : ZR::k_defaultArchiveKey) ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "%s", error.what());
        return 1;
    }
}
