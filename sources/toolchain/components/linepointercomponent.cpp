/*
 * Turns pointing into line geometry. The member function draws one solid line along the
 * controller's ray, while the free function steps through evenly spaced dashes, clips each to the
 * line and hands its two ends to the renderer as a separate line.
 */
#include "toolchain/components/linepointercomponent.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"

namespace
{
constexpr float k_rayStart = 0.05f;
constexpr float k_endlessRay = 1000;
constexpr float k_dashLength = 0.03f;
constexpr float k_dashPeriod = 2 * k_dashLength;
constexpr int k_maxDashes = 50;
} // namespace

void LinePointerComponent::DrawLine(const ControllerPtr& controller, float length, float width, const glm::ivec3& color,
                                    bool share) const
{
    const Core& core = GetCore();
    const Hands::Ray ray = Hands::GetPointerRay(core, *controller);
    core.GetGeometryRenderer()->DrawLine(share ? core.GetUserGeometrySync() : nullptr, ray.At(k_rayStart),
                                         ray.At(length > 0 ? length : k_endlessRay), 0, width, {color, 255});
}

void DrawMarchingDashes(GeometryRenderer& geometry, const glm::vec3& from, const glm::vec3& to, float width,
                        const glm::ivec4& color, float speed, bool fade)
{
    static float phase = 0;
    // The pattern repeats after one period of 0.06, so wrapping the phase there doesn't show.
    phase = std::fmod(phase + speed * 0.01f, k_dashPeriod);

    const float length = glm::distance(from, to);
    const auto addVertex = [&](float along) {
        // Fading replaces the alpha of `color`. On a line of length 0.5 it falls from 255 * 0.5 *
        // 0.5 = 63 to 0.
        const int alpha = fade ? std::min(int(255 * (length - along) * length), 255) : color.a;
        geometry.AddVertex(glm::mix(from, to, along / length), width, {glm::ivec3(color), alpha});
    };

    // The dash before the first may be half way out of `from`.
    for (int dash = -1; dash < k_maxDashes; ++dash)
    {
        const float position = phase + float(dash) * k_dashPeriod;
        const float start = std::max(position, 0.0f), end = std::min(position + k_dashLength, length);
        // Nothing passes this test when `length` is 0, so `addVertex` never divides by it.
        if (start < end)
        {
            addVertex(start);
            addVertex(end);
            geometry.CommitLines();
        }
    }
}
