#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

/// 32-bit counters that a compute program adds to. Frame thread only.
class CounterBuffer
{
public:
    /// Binds them at a storage-buffer binding point, as zeros or with the given values.
    CounterBuffer(int binding, size_t count);
    CounterBuffer(int binding, std::span<const uint32_t> values);

    /// Waits for the dispatches so far.
    std::vector<uint32_t> Read() const;

private:
    void Allocate(int binding, const uint32_t* values);

    ZR::GLBuffer m_buffer;
    size_t m_count;
};

/// Runs the current compute program in 4 x 4 x 4 groups over at least `size` voxels. What it writes is visible to all
/// that follows: sampling, images, counters and read-backs.
void DispatchOverVoxels(const glm::ivec3& size);
