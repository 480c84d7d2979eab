#pragma once

#include <atomic>

namespace ZR
{
/// Draw calls, triangles and frame rate. The frame thread counts; any thread may read.
class RenderStats
{
public:
    static RenderStats& Get();

    void AddDrawCall() { ++m_drawCalls; }
    void AddTriangles(int count) { m_triangles += count; }
    void EndFrame(float seconds);

    /// Averaged over about a second.
    float GetFPS() const { return m_fps; }

    /// Of the last finished frame.
    int GetDrawCalls() const { return m_lastDrawCalls; }
    int GetTriangles() const { return m_lastTriangles; }

private:
    int m_windowFrames = 0;
    float m_windowSeconds = 0;
    int m_drawCalls = 0;
    int m_triangles = 0;
    std::atomic<float> m_fps = 0;
    std::atomic<int> m_lastDrawCalls = 0;
    std::atomic<int> m_lastTriangles = 0;
};
} // namespace ZR
