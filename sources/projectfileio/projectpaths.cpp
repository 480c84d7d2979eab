/*
 * Derives from the path of the voxel file the paths of what lies beside it, and looks up which of
 * them exist. The constructor and the functions that form names touch no file; the two lists and
 * DescribeSaved ask the disk. SetAside and ListSetAside share one mark, so that what the first
 * names the second can find again. A failed lookup does not throw but leaves an entry or the time
 * out.
 */
#include "projectfileio/projectpaths.h"

#include "projectfileio/timestamp.h"

#include <boost/filesystem/operations.hpp>

namespace ProjectIO
{
namespace
{
constexpr const char* k_setAsideMark = ".damaged-";
} // namespace

ProjectPaths::ProjectPaths(const boost::filesystem::path& projectFile)
    : name(projectFile.stem().string()), voxels(projectFile)
{
    // Only the last extension is dropped: for "data/cell.v2.abc" the name is "cell.v2" and the
    // mask "data/cell.v2.qzk".
    const boost::filesystem::path folder = projectFile.parent_path();
    mask = folder / (name + ".qzk");
    snapshot = folder / (name + ".qzm");
    backup = folder / (name + ".bak");
    database = folder / (name + "_meta");
    log = folder / "log.txt";
}

std::vector<boost::filesystem::path> ProjectPaths::ListExisting() const
{
    std::vector<boost::filesystem::path> paths = {
        voxels, mask, snapshot, backup, database, Temporary(voxels), Temporary(snapshot), Temporary(database)};
    std::erase_if(paths, [](const boost::filesystem::path& path) {
        boost::system::error_code ignored;
        return !boost::filesystem::exists(path, ignored);
    });
    return paths;
}

boost::filesystem::path ProjectPaths::Temporary(const boost::filesystem::path& path) { return path.string() + ".tmp"; }

boost::filesystem::path ProjectPaths::SetAside(const boost::filesystem::path& path)
{
    // unique_path turns each percent sign into a random hex digit, so "cell.bak" may become
    // "cell.bak.damaged-3f0a", and a second damaged backup normally gets another name.
    return path.string() + k_setAsideMark + boost::filesystem::unique_path("%%%%").string();
}

std::vector<boost::filesystem::path> ProjectPaths::ListSetAside() const
{
    std::vector<boost::filesystem::path> found;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator file(voxels.parent_path(), error), end; !error && file != end;
         file.increment(error))
    {
        const std::string fileName = file->path().filename().string();
        // The whole file name up to the mark must match, so the project "cell" does not list
        // "cell2.bak.damaged-3f0a".
        for (const boost::filesystem::path& owned : {snapshot, backup, database})
            if (fileName.starts_with(owned.filename().string() + k_setAsideMark))
                found.push_back(file->path());
    }
    // A directory is read in no particular order.
    std::ranges::sort(found);
    return found;
}

std::string ProjectPaths::DescribeSaved(const boost::filesystem::path& file)
{
    boost::system::error_code error;
    const std::time_t written = boost::filesystem::last_write_time(file, error);
    return error ? file.string()
                 : file.string() + ", saved at " + FormatTimestamp(std::chrono::system_clock::from_time_t(written));
}
} // namespace ProjectIO
