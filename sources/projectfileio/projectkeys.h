#pragma once

/// The database keys that belong to the whole project, and so carry no experiment.
namespace ProjectIO::Keys
{
constexpr const char* k_voxelSize = "voxelSize";
constexpr const char* k_voxelUnit = "voxelUnit";
constexpr const char* k_creationTime = "creationTimestamp";
constexpr const char* k_citation = "citation";
constexpr const char* k_blockHash = "blockHash";
constexpr const char* k_acquisitionCoordinate = "acquisitionCoordinate";
constexpr const char* k_liveDirectory = "liveDirectory";
constexpr const char* k_liveFilesPerImage = "liveFilesPerImage";
constexpr const char* k_sampleWeight = "sampleWeight";
constexpr const char* k_grayLevelDensityRatio = "grayLevelDensityRatio";
constexpr const char* k_useDensityRatio = "useDensityRatio";
constexpr const char* k_medianFilterSize = "medianFilterSize";
/// Followed by the channel, counted from 1.
constexpr const char* k_grayLevelEstimate = "estimatedGrayLevelCh";
constexpr const char* k_sourceWindow = "windowString";
constexpr const char* k_sourceContrast = "contrastString";
} // namespace ProjectIO::Keys
