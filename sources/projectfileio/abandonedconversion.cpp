#include "projectfileio/abandonedconversion.h"

#include "projectfileio/projectpaths.h"
#include "projectfileio/storage/blockfile.h"

#include <boost/filesystem/operations.hpp>
#include <leveldb/env.h>

namespace ProjectIO
{
namespace
{
/// Whoever has a project open holds the lock of its database.
bool IsInUse(const ProjectPaths& paths)
{
    // Not `exists`, which also reports a missing file as an error.
    const boost::filesystem::path lockFile = paths.database / "LOCK";
    boost::system::error_code ignored;
    const boost::filesystem::file_status status = boost::filesystem::status(lockFile, ignored);
    if (!boost::filesystem::exists(status))
        return status.type() == boost::filesystem::status_error;

    leveldb::Env& env = *leveldb::Env::Default();
    leveldb::FileLock* lock = nullptr;
    if (!env.LockFile(lockFile.string(), &lock).ok())
        return true;
    env.UnlockFile(lock);
    return false;
}
} // namespace

bool IsAbandonedConversion(const boost::filesystem::path& projectFile)
{
    try
    {
        return BlockFile::Peek(projectFile).unfinished && !IsInUse(ProjectPaths(projectFile));
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace ProjectIO
