/*
 * Publishes the frame thread's running counts once per frame, through atomics that other threads
 * read.
 */
#include "zrframework/zrstats/renderstats.h"

#include <utility>

namespace ZR
{
namespace
{
constexpr float k_fpsWindowSeconds = 1;
}

RenderStats& RenderStats::Get()
{
    static RenderStats instance;
    return instance;
}

void RenderStats::EndFrame(float seconds)
{
    ++m_windowFrames;
    m_windowSeconds += seconds;
    // Frames of 0.25 s reach 1.0 without passing it; the fifth gives 5 / 1.25 = 4.
    if (m_windowSeconds > k_fpsWindowSeconds)
        m_fps = static_cast<float>(std::exchange(m_windowFrames, 0)) / std::exchange(m_windowSeconds, 0.0f);

    m_lastDrawCalls = std::exchange(m_drawCalls, 0);
    m_lastTriangles = std::exchange(m_triangles, 0);
}
} // namespace ZR
