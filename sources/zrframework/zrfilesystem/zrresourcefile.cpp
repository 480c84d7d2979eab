/*
 * Opens a resource by path and returns its whole contents, giving the same empty result for a
 * failed open and a failed read.
 */
#include "zrframework/zrfilesystem/zrresourcefile.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"

namespace ZR
{
std::optional<std::string> ReadResource(const std::string& path)
{
    const FileHandle file = FileSystem::OpenFile(path);
    std::string text;
    if (!file.Valid() || !file.ReadAll(text))
        return std::nullopt;
    return text;
}
} // namespace ZR
