#include "projectfileio/projectpaths.h"

#include <boost/filesystem/operations.hpp>

namespace ProjectIO
{
ProjectPaths::ProjectPaths(const boost::filesystem::path& projectFile)
    : name(projectFile.stem().string()), voxels(projectFile)
{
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

boost::filesystem::path ProjectPaths::Temporary(const boost::filesystem::path& path)
{
    return path.string() + ".tmp";
}
} // namespace ProjectIO
