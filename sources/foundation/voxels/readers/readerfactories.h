#pragma once

#include "foundation/voxels/dataprovider.h"

// Each factory returns a valid provider whatever came of the opening: a source that could not be read has logged why
// and has size zero.

DataProvider OpenTIFF(std::string path);
DataProvider OpenTIFFs(std::vector<std::string> paths, bool filesAreFrames);
DataProvider OpenHDF5(std::string path);
DataProvider OpenPNGs(std::vector<std::string> paths);
DataProvider OpenJPEGs(std::vector<std::string> paths);

#ifndef SWIG
class DirectoryDescription;

/// Opens the data set that an inspection found, with the reader for its file type. If there is none, that is logged
/// and the provider is not valid.
DataProvider OpenDataSet(DirectoryDescription& description);
#endif
