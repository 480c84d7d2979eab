#pragma once

#include "projectfileio/project.h"

#include <atomic>
#include <mutex>

/// The voxels under one mask. R, G, B and A are the channels in order, and the variances are those of the population.
/// Volume and positions are in the project's voxel unit, measured from the centre of the volume.
struct MaskStat
{
    int maskId = 0;
    uint64_t voxelCount = 0;
    double voxelVolumes = 0;
    double minR = 0, maxR = 0, sumR = 0, meanR = 0, sumSqrsR = 0, varianceR = 0;
    double minG = 0, maxG = 0, sumG = 0, meanG = 0, sumSqrsG = 0, varianceG = 0;
    double minB = 0, maxB = 0, sumB = 0, meanB = 0, sumSqrsB = 0, varianceB = 0;
    double minA = 0, maxA = 0, sumA = 0, meanA = 0, sumSqrsA = 0, varianceA = 0;
    double centroidX = 0, centroidY = 0, centroidZ = 0;
    int numChannels = 0;
    glm::dvec3 voxelPositionsFromCenterSum{0.0};
};

enum MaskStatsStatus : int32_t
{
    MASK_STATS_IDLE,
    MASK_STATS_RUNNING,
    MASK_STATS_DONE,
    MASK_STATS_STOPPED,
    MASK_STATS_FAILED
};

/// Measures every mask of a project over frame 0 at full resolution. Other threads may watch and stop it.
class MaskStatsCalculator
{
public:
    explicit MaskStatsCalculator(ProjectIO::Project project) : m_project(project) {}

    /// Runs on this thread, over the mask octree or else over the region's mask, stretched over its box. In a region
    /// with a negative id each bit of a voxel is a mask of its own. False if another calculation is running, and if
    /// this one fails (which is logged) or is stopped; these two leave no results.
    bool Calculate(const std::string& experiment, bool useOctree, int regionId = 0);
    void Stop() { m_shouldStop = true; }

    MaskStatsStatus GetMaskStatisticsStatus() { return m_status; }
    uint64_t GetNumVoxelsProcessed() const { return m_voxelsProcessed; }
    uint64_t GetTotalVoxelCount() const { return m_totalVoxels; }

    bool ExportResultsToCSV(const std::string& path);

#ifndef SWIG
    /// One for each mask that has a voxel, by ascending id.
    std::vector<MaskStat> GetResults() const;
#endif

private:
    std::vector<MaskStat> Measure(const std::string& experiment, bool useOctree, int regionId);

    ProjectIO::Project m_project;
    std::atomic<MaskStatsStatus> m_status = MASK_STATS_IDLE;
    std::atomic<bool> m_shouldStop = false;
    std::atomic<uint64_t> m_voxelsProcessed = 0;
    std::atomic<uint64_t> m_totalVoxels = 0;

    mutable std::mutex m_resultsMutex;
    std::vector<MaskStat> m_results;
};
