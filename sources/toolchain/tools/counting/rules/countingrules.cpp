/*
 * Stateless functions that choose the edit for a trigger press and bring stored or slider values
 * into range. Incoming floats are tested for NaN first, since a clamp lets NaN through and
 * converting it to int is undefined.
 */
#include "toolchain/tools/counting/rules/countingrules.h"

#include <algorithm>
#include <cmath>

namespace CountingRules
{
Edit ChooseCountingEdit(int toolColor, std::optional<PointInReach> near, bool thumbOnPad)
{
    if (toolColor == k_eraser)
        return near ? Edit::Erase : Edit::None;
    if (!near || near->color == toolColor || thumbOnPad)
        return Edit::Add;
    return Edit::Recolour;
}

Edit ChooseProofreadingEdit(int toolColor, std::optional<PointInReach> near, bool thumbOnPad)
{
    if (toolColor == k_eraser)
        return near ? Edit::Erase : Edit::None;
    if (!near || thumbOnPad)
        return Edit::Add;
    return Edit::MoveToTip;
}

int GetKernelVoxels(float storedKernel, float voxelDiagonal)
{
    const float voxels = storedKernel / voxelDiagonal;
    if (std::isnan(voxels))
        return k_minKernel;
    // The fraction is dropped, so 7.9 voxels give 7. A positive kernel over a zero diagonal is
    // infinite and gives 60.
    return int(std::clamp(voxels, float(k_minKernel), float(k_maxKernel)));
}

float GetKernelFromSlider(float sliderValue)
{
    if (std::isnan(sliderValue))
        return float(k_maxKernel);
    return std::clamp(sliderValue, float(k_minKernel), float(k_maxKernel));
}

StrideSlider GetStrideSlider(int stride, int maxStride)
{
    if (maxStride < 2)
        return {1, 1};
    // With maxStride 10, stride 1 sits at 9, the right end, and stride 10 at 0.
    return {float(maxStride - 1), float(maxStride - stride)};
}

int GetStrideFromSlider(float position, int stride, int maxStride)
{
    const int largest = std::max(1, maxStride);
    if (std::isnan(position))
        return std::clamp(stride, 1, largest);
    // Position 3.7 with maxStride 10 gives 10 - 3 = 7.
    const float wanted = float(maxStride) - std::trunc(std::clamp(position, -1e6f, 1e6f));
    return int(std::clamp(wanted, 1.0f, float(largest)));
}

int GetRegionCount(int maxStride) { return maxStride < 2 ? 1 : maxStride + 1; }

int GetVisitedRegionCount(int stride, int maxStride)
{
    // Whole division: maxStride 10 has 11 regions, of which stride 3 visits 3.
    return GetRegionCount(maxStride) / (maxStride < 2 ? 1 : std::max(1, stride));
}
} // namespace CountingRules
