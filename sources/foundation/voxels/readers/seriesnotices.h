#pragma once

#include "platform/fs.h"

#include <optional>
#include <string>
#include <vector>

/// A file that a folder's names put in a series and that the series leaves out.
struct LeftOutFile
{
    /// Its bare name.
    std::string name;
    /// Why, as a clause that follows its name: "which is empty".
    std::string reason;
};

/// As `The series of a/vol0.tif leaves out vol3.tif, which is empty; and vol5.tif, which is a folder`, for the user:
/// every file is named. Empty if there is none.
std::string DescribeLeftOutFiles(const std::string& reference, const std::vector<LeftOutFile>& files);

/// Why an entry of a folder is no file of a series, as a reason of LeftOutFile: a folder, a link to nothing, or what
/// is neither a file nor a folder, such as a pipe, which could block whoever opens it for ever. None for a file.
std::optional<std::string> FindWhyNoFile(const fs::path& path);

/// As `Of the images in a, only b.tif is read; left out: the series c<0>.tif (2 files: c1.tif to c2.tif)`, for the
/// user: the series of a folder beside the one that is read, each named. Empty if none is left out.
std::string DescribeOtherSeries(const std::string& images, const fs::path& folder, const std::string& read,
                                const std::vector<std::string>& leftOut);
