#pragma once

#include "datalibraries/storage/librarytree.h"

// A slide show is a zip archive of a folder's contents, stored uncompressed, and an order file "indices.json". Paths
// are relative to the folder. Both directions are all or nothing, and log a failure.

/// `contents` has each folder before what it holds.
bool PackSlideShow(const fs::path& folder, std::vector<IndexedPath> contents, const fs::path& archive);

/// Creates the folder, and returns the lines of the order file that name something in it.
std::optional<std::vector<IndexedPath>> UnpackSlideShow(const fs::path& archive, const fs::path& folder);
