#pragma once

#include "foundation/voxels/readers/directorydescription.h"

#include <string>
#include <vector>

/// Of the files that a folder's names put in one series, those that are like `reference`: of its plane size, voxel
/// type, channels and number of planes, in their order. The reference is always among them. A file whose header
/// cannot be read stays in, so that reading it reports the damage; what is not a regular file is left out. Only the
/// series of images (TIFF, PNG, JPEG) are narrowed; any other list is returned as it is.
std::vector<std::string> KeepFilesLike(const std::string& reference, const std::vector<std::string>& files,
                                       DirectoryDescription::FileType type);
