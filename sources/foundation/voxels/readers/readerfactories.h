#pragma once

#include "foundation/voxels/dataprovider.h"

// Each factory returns a valid provider whatever came of the opening: a source that could not be read has logged why
// and has size zero.

DataProvider OpenTIFF(std::string path);
DataProvider OpenTIFFs(std::vector<std::string> paths, bool filesAreFrames);
DataProvider OpenHDF5(std::string path);
DataProvider OpenPNGs(std::vector<std::string> paths);
DataProvider OpenJPEGs(std::vector<std::string> paths);
DataProvider OpenDICOMs(std::vector<std::string> paths);
DataProvider OpenLIF(std::string path);
DataProvider OpenCZI(std::string path);
DataProvider OpenNd2(std::string path);
DataProvider OpenOlympus(std::string path);
DataProvider Open3i(std::string path);

/// Unlike the others, not valid if the box reaches beyond the experiment, as any does if that cannot be opened.
DataProvider GetBossDBDataProvider(std::string collection, std::string experiment, std::string channel,
                                   glm::ivec3 offset, glm::ivec3 size);

#ifndef SWIG
class DirectoryDescription;

/// Which of the files that the names put in a series are read.
enum class SeriesScope
{
    /// Every one of them.
    ByName,
    /// Only those that are like the reference file, which may then stand alone.
    LikeReference
};

/// Opens the data set that an inspection found, with the reader for its file type. If there is none, that is logged
/// and the provider is not valid.
DataProvider OpenDataSet(DirectoryDescription& description, SeriesScope scope = SeriesScope::ByName);
#endif
