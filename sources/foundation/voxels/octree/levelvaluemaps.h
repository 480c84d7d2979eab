#pragma once

#include "foundation/voxels/octree/valuemap.h"
#include "projectfileio/project.h"

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

/// The value maps of a project's levels, measured on a thread of their own from blocks of the finest level chosen at
/// random. Until they are measured, and for a project without levels, every level is drawn as stored.
///
/// Owned and asked by one thread, which never waits for the measurement but in the destructor, and then only for the
/// block being read.
class LevelValueMaps
{
public:
    /// Up to this much of the finest level is read.
    static constexpr size_t k_sampleBytes = 32 << 20;

    /// Nothing to measure.
    LevelValueMaps() = default;
    /// Starts measuring the time frame.
    LevelValueMaps(ProjectIO::Project project, int frame);
    ~LevelValueMaps();
    LevelValueMaps(const LevelValueMaps&) = delete;
    LevelValueMaps& operator=(const LevelValueMaps&) = delete;

    /// Whether the maps are final.
    bool IsMeasured();
    /// Changes once, when the measurement finishes.
    const ValueMap& Of(int level);

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::future<std::vector<ValueMap>> m_measuring;
    std::vector<ValueMap> m_maps;
    ValueMap m_identity;
};
