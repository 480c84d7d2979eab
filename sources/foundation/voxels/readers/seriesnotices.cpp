/*
 * Words the notices about files that a series leaves out. FindWhyNoFile supplies a reason clause,
 * and DescribeLeftOutFiles joins such clauses to file names in one sentence. The two describing
 * functions give an empty text for an empty list, so a caller can test the text itself.
 */
#include "foundation/voxels/readers/seriesnotices.h"

#include "zrframework/zrstrings.h"

std::string DescribeLeftOutFiles(const std::string& reference, const std::vector<LeftOutFile>& files)
{
    if (files.empty())
        return {};
    std::vector<std::string> named;
    for (const LeftOutFile& file : files)
        named.push_back(file.name + ", " + file.reason);
    // Semicolons part the items because each already has a comma between name and reason.
    return ZR::Format("The series of %s leaves out %s", reference.c_str(),
                      ZR::JoinAsList(named, ZR::ListPunctuation::Semicolons).c_str());
}

std::optional<std::string> FindWhyNoFile(const fs::path& path)
{
    boost::system::error_code ignored;
    // The status follows links, so a link to a regular file passes as a file. A link whose target
    // is gone looks like a missing path, which is why the link itself is examined further down.
    const fs::file_status status = fs::status(path, ignored);
    if (fs::is_regular_file(status))
        return std::nullopt;
    if (fs::is_directory(status))
        return "which is a folder";
    if (!fs::exists(status) && fs::is_symlink(fs::symlink_status(path, ignored)))
        return "which is a link to nothing";
    return "which is neither a file nor a folder";
}

std::string DescribeOtherSeries(const std::string& images, const fs::path& folder, const std::string& read,
                                const std::vector<std::string>& leftOut)
{
    if (leftOut.empty())
        return {};
    return ZR::Format("Of the %s in %s, only %s is read; left out: %s", images.c_str(),
                      folder.empty() ? "." : folder.string().c_str(), read.c_str(), ZR::JoinAsList(leftOut).c_str());
}
