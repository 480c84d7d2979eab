#pragma once

#include <optional>

/// The decisions of the counting tool, apart from the hands and the menus that lead to them.
namespace CountingRules
{
/// Colours 0 to 6 are the counting-point series; this one erases.
constexpr int k_eraser = 7;
constexpr int k_seriesCount = 7;
/// A point is within reach of the tip when nearer than this, in world units.
constexpr float k_reachInWorld = 0.02f;
/// The kernel of automatic counting, in voxels across the (x, y) diagonal of a voxel.
constexpr int k_minKernel = 1, k_maxKernel = 60;

enum class Edit
{
    None,
    Add,       ///< A point of the tool's colour at the tip.
    Recolour,  ///< The point in reach takes the tool's colour where it is.
    Erase,     ///< The point in reach goes.
    MoveToTip, ///< The point in reach moves to the tip.
};

/// The point nearest the tip, when it is in reach.
struct PointInReach
{
    int color = 0;
    bool isTemporary = false; ///< An addition of the proofreading session.
};

/// A trigger press while counting. The thumb on the pad adds a point beside one of another colour.
Edit ChooseCountingEdit(int toolColor, std::optional<PointInReach> near, bool thumbOnPad);
/// A trigger press while proofreading, where temporary points and counting points are edited alike.
Edit ChooseProofreadingEdit(int toolColor, std::optional<PointInReach> near, bool thumbOnPad);

/// The stored kernel, in project units, as whole voxels; nothing that is not a number gives the smallest.
int GetKernelVoxels(float storedKernel, float voxelDiagonal);
/// The slider's value as voxels, from the smallest to the largest; one that is not a number gives the largest.
float GetKernelFromSlider(float sliderValue);

/// The stride slider, whose position runs opposite to the stride: right visits more regions.
struct StrideSlider
{
    float maximum = 1;
    float position = 1;
};

StrideSlider GetStrideSlider(int stride, int maxStride);
/// The stride for a slider position, within 1 and the largest. Nothing that is not a number keeps the present one.
int GetStrideFromSlider(float position, int stride, int maxStride);
/// The regions of a session, and how many of them a stride visits.
int GetRegionCount(int maxStride);
int GetVisitedRegionCount(int stride, int maxStride);
} // namespace CountingRules
