/*
 * Picks the nearest point and the handle to highlight, colours markers by distance, steps mask ids
 * round their range, packs brush strokes and mask deletions into flag words, and turns an
 * intensity window into a mask raster. The functions keep no state between calls, so they can be
 * called in any order. ChooseHandle and MarkerColour share the reach constants, and StrokeFlags
 * and ClearFlags share one id limit, so a change to either affects both users.
 */
#include "toolchain/tools/roi/rules/roirules.h"

#include "foundation/records/maskstroke.h"
#include "foundation/voxels/voxeldispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RoiRules
{
namespace
{
constexpr int k_largestIdMask = 255;
constexpr int k_largestBitMask = 16;
constexpr int k_paletteSize = 16;

constexpr glm::vec4 k_markerNear{255, 15, 15, 235};
constexpr glm::vec4 k_markerFar{15, 15, 255, 235};
constexpr glm::u8vec4 k_markerGrabbed{25, 235, 15, 255};
} // namespace

int FindNearestPoint(glm::vec3 point, std::span<const glm::vec3> points)
{
    // Stays -1 unless some distance is below infinity, so callers must check before indexing.
    int nearest = -1;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float distance = glm::distance(point, points[i]);
        if (distance < best)
        {
            best = distance;
            nearest = int(i);
        }
    }
    return nearest;
}

Handle ChooseHandle(float cornerDistance, float edgeDistance, bool resizable)
{
    if (!resizable)
        return Handle::None;
    // With distances 0.15 and 0.05 this test fails on the second half, and the edge below wins.
    if (cornerDistance < k_markReach && cornerDistance <= edgeDistance)
        return Handle::Corner;
    return edgeDistance < k_markReach ? Handle::Edge : Handle::None;
}

glm::u8vec4 MarkerColour(float distance)
{
    if (distance < k_grabReach)
        return k_markerGrabbed;
    // The clamp holds the colour at blue beyond marking reach, which keeps the channels in byte
    // range. Halfway, at 0.115, red and blue are both about 135.
    const float t = std::clamp((distance - k_grabReach) / (k_markReach - k_grabReach), 0.0f, 1.0f);
    return glm::u8vec4(k_markerNear + (k_markerFar - k_markerNear) * t);
}

int ShownMeshLevel(float depth, int pyramidHeight) { return MeshedLevel(depth, pyramidHeight) + 1; }

// Halves round away from zero: height 5 at depth 1 gives 2.5, so level 3 is meshed and 4 is shown.
int MeshedLevel(float depth, int pyramidHeight) { return int(std::lround(float(pyramidHeight) * depth * 0.5f)); }

int NextMaskId(int id, bool bitMasks)
{
    // The modulus is one more than the largest id: 255 gives 256 % 256 = 0, which becomes 1.
    const int next = (id + 1) % ((bitMasks ? k_largestBitMask : k_largestIdMask) + 1);
    return next == 0 ? 1 : next;
}

int PreviousMaskId(int id, bool bitMasks) { return id <= 1 ? (bitMasks ? k_largestBitMask : k_largestIdMask) : id - 1; }

std::optional<uint32_t> StrokeFlags(int maskId, bool erasing, bool currentMaskOnly, bool blank)
{
    // Within this range the id fits one byte, so adding it cannot carry into higher bits.
    if (maskId < 0 || maskId > k_largestSharedMaskId)
        return std::nullopt;
    uint32_t flags = uint32_t(maskId);
    if (erasing)
        flags += MaskStroke::Erase;
    if (currentMaskOnly)
        flags += MaskStroke::CurrentMaskOnly;
    if (blank)
        flags += MaskStroke::MaskBlank;
    return flags;
}

std::optional<uint32_t> ClearFlags(int maskId)
{
    if (maskId < 0 || maskId > k_largestSharedMaskId)
        return std::nullopt;
    return MaskStroke::ClearMask + uint32_t(maskId);
}

// Ids 1 to 16 map to themselves and 17 starts again at 1.
int PaletteIndexOfMask(int id)
{
    // The remainder keeps the sign of the dividend, so that mask 0 shows entry 0.
    return (id - 1) % k_paletteSize + 1;
}

Raster SelectThresholded(const Raster& data, ThresholdWindow window, size_t& selected)
{
    // Set before the validity check, so that an invalid raster also reports 0.
    selected = 0;
    if (!data.Valid())
        return {};
    Raster mask = Raster::ConstructEmpty(Raster::R8, data.GetSize());
    const int channels = data.GetChannelCount();
    const glm::ivec3 size = data.GetSize();
    DispatchComponentType(data.GetComponentType(), [&]<class T>() {
        // As the volume is drawn: integers over their whole range are 0 to 1, floats are clamped to that.
        const double range = std::is_integral_v<T> ? double(std::numeric_limits<T>::max()) : 1.0;
        // For 8-bit data a window of 0.1 to 0.5 becomes 25.5 to 127.5, which selects 26 to 127.
        const double low = window.low * range;
        const double high = window.high * range;
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
            {
                const T* row = data.Row<T>(y, z);
                uint8_t* out = mask.Row<uint8_t>(y, z);
                for (int x = 0; x < size.x; ++x)
                    for (int c = 0; c < channels; ++c)
                    {
                        // Negative components count as 0, which the strict test below excludes
                        // even when the window starts at 0.
                        const double v = std::clamp(double(row[size_t(x) * channels + c]), 0.0, range);
                        if (v > low && v < high)
                        {
                            out[x] = 1;
                            ++selected;
                            // One matching channel is enough; going on would count the voxel more
                            // than once.
                            break;
                        }
                    }
            }
    });
    return mask;
}
} // namespace RoiRules
