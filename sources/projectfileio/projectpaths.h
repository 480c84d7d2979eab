#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace ProjectIO
{
/// The files of one project. They lie side by side and share the stem of the file that holds the voxels.
struct ProjectPaths
{
    ProjectPaths() = default;
    explicit ProjectPaths(const boost::filesystem::path& projectFile);

    /// Those that exist of the files and folders that the project owns, temporary ones included. The log is not among
    /// them, because projects may share a folder.
    std::vector<boost::filesystem::path> ListExisting() const;

    /// Where `path` is prepared before it is renamed into place.
    static boost::filesystem::path Temporary(const boost::filesystem::path& path);
    /// A new name for a damaged `path`, beside it, that says so.
    static boost::filesystem::path SetAside(const boost::filesystem::path& path);
    /// The damaged files that were set aside beside the project.
    std::vector<boost::filesystem::path> ListSetAside() const;
    /// The file and the time it was written, as warnings about a damaged project name a saved state.
    static std::string DescribeSaved(const boost::filesystem::path& file);

    std::string name;
    boost::filesystem::path voxels;
    boost::filesystem::path mask;
    boost::filesystem::path snapshot;
    boost::filesystem::path backup;
    boost::filesystem::path database;
    boost::filesystem::path log;
};
} // namespace ProjectIO
