/*
 * Turns the microphone's current amplitude into five line segments, all from one reading so that
 * the bars of a frame agree.
 */
#include "toolchain/tools/common/levelmeter.h"

#include "application/usergeometrysync.h"
#include "audio/scene/audioscene.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"

#include <algorithm>
#include <array>

namespace
{
/// How much each bar grows with the loudness.
constexpr std::array<float, 5> k_barGains{0.000005f, 0.00003f, 0.00005f, 0.00004f, 0.00001f};
constexpr float k_barBase = 0.001f, k_barLongest = 0.1f, k_barSpacing = 0.025f, k_vertexSize = 0.01f;
} // namespace

// At amplitude 1000 bar 1 is 1000 * 0.00003 + 0.001 = 0.031 long; bar 2 reaches the 0.1 limit at
// 1980. Zero or negative amplitudes count as 1, and a bar outside 0 to 4 throws.
float GetLevelMeterBarLength(int bar, int amplitude)
{
    const float loudness = float(std::max(1, amplitude));
    return std::min(loudness * k_barGains.at(size_t(bar)) + k_barBase, k_barLongest);
}

void DrawLevelMeter(Core& core, const glm::vec3& tip, const glm::vec3& across, const glm::vec3& forward,
                    const glm::ivec4& footColor, const glm::ivec4& tipColor)
{
    const int amplitude = core.GetAudioScene()->GetCaptureAmplitude();
    GeometryRenderer& renderer = *core.GetGeometryRenderer();
    for (int bar = 0; bar < int(k_barGains.size()); ++bar)
    {
        // Subtracting 2 centres the row on the tip, with feet from -0.05 to 0.05 along a
        // unit-length across.
        const glm::vec3 foot = tip + k_barSpacing * float(bar - 2) * across;
        renderer.AddVertex(foot, k_vertexSize, footColor);
        renderer.AddVertex(foot + GetLevelMeterBarLength(bar, amplitude) * forward, k_vertexSize, tipColor);
        core.GetUserGeometrySync()->RecordLines();
        renderer.CommitLines();
    }
}
