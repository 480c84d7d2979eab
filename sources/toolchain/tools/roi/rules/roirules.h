#pragma once

#include "foundation/voxels/raster.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <span>

/// The region tool's decisions that need neither a project nor a frame: where the hand is, what the next mask is,
/// what a peer is sent, which voxels the supervoxels may cover. Any thread.
namespace RoiRules
{
/// A corner or edge of the box is marked within this distance of the tip, in world units...
constexpr float k_markReach = 0.2f;
/// ...and grabbed by the next press within this one.
constexpr float k_grabReach = 0.03f;

/// The index of the point nearest to `point`, the first of equals; -1 for no points.
int FindNearestPoint(glm::vec3 point, std::span<const glm::vec3> points);

/// Which handle of the box the tip marks.
enum class Handle
{
    None,
    Corner,
    Edge
};

/// The nearer of the nearest corner and the nearest edge midpoint within marking reach, the corner on a tie; none
/// when the box may not be resized.
Handle ChooseHandle(float cornerDistance, float edgeDistance, bool resizable);

/// Green within grabbing reach, else from red at that reach to blue at the marking reach.
glm::u8vec4 MarkerColour(float distance);

/// The mask after `id`, wrapping from 255, or from 16 with bit masks, to 1. Mask 0 is never chosen.
int NextMaskId(int id, bool bitMasks);
/// The mask before `id`, wrapping from 1 to 255, or to 16 with bit masks. An id of 0 counts as 1.
int PreviousMaskId(int id, bool bitMasks);

/// Peers name a stroke's mask in the low byte of its flags, so a mask above this is not shared.
constexpr int k_largestSharedMaskId = 255;

/// The flags of a brush stroke for peers, or none for a mask that they cannot be told of.
std::optional<uint32_t> StrokeFlags(int maskId, bool erasing, bool currentMaskOnly, bool blank);
/// The flags of the deletion of a whole mask for peers, or none for a mask that they cannot be told of.
std::optional<uint32_t> ClearFlags(int maskId);

/// The palette entry, 1 to 16, that shows mask `id`; 0 for mask 0.
int PaletteIndexOfMask(int id);

/// The resolution level that the menu shows for a meshing depth from 0 to 2 of a pyramid of that height...
int ShownMeshLevel(float depth, int pyramidHeight);
/// ...and the one meshed, one less.
int MeshedLevel(float depth, int pyramidHeight);

/// The open interval of intensities, as fractions of the component's range, that a render's threshold shows.
struct ThresholdWindow
{
    double low = 0;
    double high = 0;
};

/// An 8-bit raster of the data's size that is 1 where some channel lies strictly inside the window, scaled to the
/// integer range of the data's components; float components are clamped to 0 to 1 and taken as they are. Empty for an
/// invalid raster. The count of selected voxels goes to `selected`.
Raster SelectThresholded(const Raster& data, ThresholdWindow window, size_t& selected);
} // namespace RoiRules
