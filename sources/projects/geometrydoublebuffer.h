#pragma once

#include "geometryrenderer/geometryrenderer.h"

#include <functional>
#include <memory>

/// Two geometry renderers that take turns. A worker fills the back one with what is too large to rebuild on the frame
/// thread; the front one keeps that geometry until the next swap, and takes each frame's small additions.
class GeometryDoubleBuffer
{
public:
    using Fill = std::function<void(GeometryRenderer*)>;

    /// `fill` runs on a worker, one call at a time.
    explicit GeometryDoubleBuffer(Fill fill);
    ~GeometryDoubleBuffer();

    GeometryRenderer* GetFront() const { return m_front; }

    /// Swaps if the back renderer is filled, and otherwise drops the last frame's additions.
    void BeginFrame();

    /// Returns when `fill` is not running. It is not called again.
    void Stop();

private:
    struct Job;

    GeometryRenderer m_first;
    GeometryRenderer m_second;
    GeometryRenderer* m_front = &m_first;
    GeometryRenderer* m_back = &m_second;
    std::shared_ptr<Job> m_job; ///< Shared with a queued task, which may outlive this object.
};
