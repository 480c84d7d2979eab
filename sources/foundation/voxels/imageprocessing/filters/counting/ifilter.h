#pragma once

#include <glm/glm.hpp>

#include <memory>

class Raster;

/// A filter that runs on the graphics card and hands its result back as a raster. Frame thread only.
class IFilter
{
public:
    /// `threshold` is a fraction of the full intensity, from 1/255 to 1.
    IFilter(const glm::vec3& voxelSize, float threshold) : m_voxelSize(voxelSize), m_threshold(threshold) {}
    virtual ~IFilter() = default;

    virtual std::shared_ptr<Raster> Apply() = 0;

    /// No filter runs asynchronously: each of these reports a failed check.
    virtual void ApplyAsync();
    /// False.
    virtual bool IsAsyncDone();
    virtual void FinishAsync();

protected:
    glm::vec3 m_voxelSize;
    float m_threshold;
};
