#pragma once

#include "foundation/voxels/readers/directorydescription.h"

#include <string>
#include <vector>

/// The files of a series that are read, and what the user is told of the others.
struct SeriesMembers
{
    std::vector<std::string> files;
    /// Names every file that is left out, and why.
    std::vector<std::string> notices;
};

/// Of the files that a folder's names put in one series, those that are like `reference`: of its plane size, voxel
/// type, channels and number of planes, in their order. The reference is always among them; if its own header cannot
/// be read, it stands alone, so that reading it reports the damage. A file that is not like it, whose header cannot be
/// read or that is not a regular file is left out and named. Only the series of images (TIFF, PNG, JPEG) are narrowed;
/// any other list is returned as it is.
SeriesMembers KeepFilesLike(const std::string& reference, const std::vector<std::string>& files,
                            DirectoryDescription::FileType type);
